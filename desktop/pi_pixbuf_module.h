#pragma once
// The Pi loader module's tables for gdk-pixbuf. The module's exported
// fill_vtable and fill_info (pi_pixbuf_entry.cpp) hand them over; the fuzz
// target calls them directly.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

void PiFillPixbufVtable(GdkPixbufModule* module);
void PiFillPixbufInfo(GdkPixbufFormat* info);
