# Window behaviour: drag, foreground, priorities, system-menu commands.
horalux_portable_sources(window_behaviour_tables.cpp)
horalux_dll_sources(window_behaviour_exports.cpp)
horalux_exports(window_behaviour.def)
