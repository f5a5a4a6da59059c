# The settings dialogs' templates and the version block, compiled by windres.
horalux_dll_sources(horalux.rc)
