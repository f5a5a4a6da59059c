# Pi images: header, bit stream and decoder are portable; the exports are glue.
horalux_portable_sources(pi_memory.cpp pi_header.cpp pi_stream.cpp pi_decode.cpp pi_encode.cpp)
horalux_dll_sources(pi_exports.cpp)
horalux_exports(pi.def)
