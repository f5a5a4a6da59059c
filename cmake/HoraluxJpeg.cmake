# libjpeg with the release 6b API (JPEG_LIB_VERSION 62): Debian's
# libjpeg62-turbo natively; for the DLL the static library that the set-up
# cross-builds from Debian's libjpeg-turbo source.
set(HORALUX_DEPS_DIR ${CMAKE_SOURCE_DIR}/build/deps CACHE PATH "Where the set-up puts built dependencies")
add_library(horalux_jpeg INTERFACE)
if(HORALUX_WIN32)
  set(jpeg_prefix ${HORALUX_DEPS_DIR}/libjpeg-turbo-win32)
  if(NOT EXISTS ${jpeg_prefix}/lib/libjpeg.a)
    message(FATAL_ERROR "libjpeg-turbo for mingw is missing: run ./horalux setup")
  endif()
  target_include_directories(horalux_jpeg SYSTEM INTERFACE ${jpeg_prefix}/include)
  target_link_libraries(horalux_jpeg INTERFACE ${jpeg_prefix}/lib/libjpeg.a)
else()
  find_package(JPEG REQUIRED)
  target_link_libraries(horalux_jpeg INTERFACE JPEG::JPEG)
endif()
