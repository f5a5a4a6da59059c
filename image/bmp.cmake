# BMP loader: portable decoding core, thin export glue.
horalux_portable_sources(bmp_layout.cpp bmp_decode.cpp)
horalux_dll_sources(bmp_exports.cpp)
horalux_exports(bmp.def)
