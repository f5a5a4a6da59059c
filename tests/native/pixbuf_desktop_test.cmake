# As the loader module's test, and Xlib to look at the viewer's window.
include(${CMAKE_CURRENT_LIST_DIR}/pixbuf_loader_test.cmake)
if(TARGET pixbufloader-pi)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::X11)
endif()
