# JPEG loader: portable decoder on libjpeg, export glue, its export lines.
horalux_portable_sources(jpeg_decode.cpp)
target_link_libraries(horalux_portable PUBLIC horalux_jpeg)
if(TARGET horalux_portable_asan)
  target_link_libraries(horalux_portable_asan PUBLIC horalux_jpeg)
endif()
horalux_dll_sources(jpeg_exports.cpp)
horalux_exports(jpeg.def)
horalux_dll_link(horalux_jpeg)
