// The two symbols gdk-pixbuf looks up in a loader module.
#include "desktop/pi_pixbuf_module.h"

extern "C" {
G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) { PiFillPixbufVtable(module); }
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) { PiFillPixbufInfo(info); }
}
