# The Pi loader module through gdk-pixbuf with a private loader cache, and
# horalux-decode for the pixels it must give. Without the module a skip says so.
if(TARGET pixbufloader-pi)
  pkg_get_variable(HORALUX_QUERY_LOADERS gdk-pixbuf-2.0 gdk_pixbuf_query_loaders)
  add_dependencies(${TEST_TARGET} pixbufloader-pi horalux-decode)
  target_compile_definitions(${TEST_TARGET} PRIVATE
    HORALUX_PIXBUF_MODULE="$<TARGET_FILE:pixbufloader-pi>"
    HORALUX_QUERY_LOADERS="${HORALUX_QUERY_LOADERS}"
    HORALUX_DECODE_TOOL="$<TARGET_FILE:horalux-decode>"
    HORALUX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::GDK_PIXBUF)
else()
  target_compile_definitions(${TEST_TARGET} PRIVATE HORALUX_NO_PIXBUF_LOADER)
endif()
