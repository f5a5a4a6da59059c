# Dialog services: message box, open-file dialog and its file-type list,
# beep, copyright box.
horalux_portable_sources(dialog_services_tables.cpp dialog_services_file_mask.cpp)
horalux_dll_sources(dialog_services_exports.cpp)
horalux_exports(dialog_services.def)
horalux_dll_link(comdlg32)
