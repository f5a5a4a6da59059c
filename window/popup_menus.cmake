horalux_portable_sources(popup_items.cpp)
horalux_dll_sources(popup_exports.cpp)
horalux_exports(popup_menus.def)
