# Clock settings: the store and its range rules are portable; the exports and
# the three dialog procedures are Windows glue. Templates: resources/.
horalux_portable_sources(settings_store.cpp)
horalux_dll_sources(settings_exports.cpp settings_dialogs.cpp)
horalux_exports(settings.def)
