# Targets every folder adds to:
#   horalux_portable      static library of the portable code (both configurations)
#   horalux_portable_asan the same code under ASan+UBSan (native only)
#   HORALUX               the DLL, HORALUX.hpi (win32 only)

function(horalux_compile_options target)
  target_compile_options(${target} PRIVATE ${HORALUX_WARNINGS})
endfunction()

set(HORALUX_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

add_library(horalux_portable STATIC)
horalux_compile_options(horalux_portable)
target_include_directories(horalux_portable PUBLIC ${CMAKE_SOURCE_DIR})

if(HORALUX_FUZZ)
  set(HORALUX_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  target_compile_options(horalux_portable PUBLIC ${HORALUX_FUZZ_FLAGS})
  target_link_options(horalux_portable PUBLIC -fsanitize=address,undefined)
elseif(NOT HORALUX_WIN32)
  add_library(horalux_portable_asan STATIC)
  horalux_compile_options(horalux_portable_asan)
  target_include_directories(horalux_portable_asan PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(horalux_portable_asan PUBLIC ${HORALUX_SANITIZE_FLAGS})
  target_link_options(horalux_portable_asan PUBLIC ${HORALUX_SANITIZE_FLAGS})
endif()

if(HORALUX_WIN32)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin CACHE PATH "" FORCE)
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin CACHE PATH "" FORCE)
  add_library(HORALUX SHARED)
  set_target_properties(HORALUX PROPERTIES PREFIX "" SUFFIX ".hpi"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  horalux_compile_options(HORALUX)
  target_include_directories(HORALUX PRIVATE ${CMAKE_SOURCE_DIR})
  # Statically linked: the DLL imports nothing but system DLLs.
  target_link_options(HORALUX PRIVATE -static -static-libgcc -static-libstdc++
    -Wl,--enable-stdcall-fixup -Wl,--exclude-all-symbols)
  target_link_libraries(HORALUX PRIVATE horalux_portable)
  set_property(GLOBAL PROPERTY HORALUX_DEF_FRAGMENTS "")
  set_property(GLOBAL PROPERTY HORALUX_DLL_LIBS "")
endif()

# Portable sources: compiled into the portable library (and so into the DLL).
function(horalux_portable_sources)
  foreach(f IN LISTS ARGN)
    list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  target_sources(horalux_portable PRIVATE ${files})
  if(TARGET horalux_portable_asan)
    target_sources(horalux_portable_asan PRIVATE ${files})
  endif()
endfunction()

# Windows-only sources of the DLL (entry point, export glue, GDI/USER calls).
function(horalux_dll_sources)
  if(HORALUX_WIN32)
    foreach(f IN LISTS ARGN)
      list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endforeach()
    target_sources(HORALUX PRIVATE ${files})
  endif()
endfunction()

# A folder's export lines (".def" syntax, one export a line).
function(horalux_exports fragment)
  if(HORALUX_WIN32)
    set_property(GLOBAL APPEND PROPERTY HORALUX_DEF_FRAGMENTS ${CMAKE_CURRENT_SOURCE_DIR}/${fragment})
  endif()
endfunction()

# System and static libraries the DLL links with.
function(horalux_dll_link)
  if(HORALUX_WIN32)
    set_property(GLOBAL APPEND PROPERTY HORALUX_DLL_LIBS ${ARGN})
  endif()
endfunction()

# A folder made of components: each keeps its build lines (portable sources,
# DLL glue, export fragment) in a <component>.cmake beside its sources. A
# macro, so that the lines run in the folder's own scope.
macro(horalux_include_components)
  file(GLOB _horalux_components CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(_horalux_component IN LISTS _horalux_components)
    include(${_horalux_component})
  endforeach()
endmacro()

# One target per source file: for each file matching `pattern` (a glob),
# calls `command` with the file's path and its name without the extension
# and without `suffix` (a regular expression; "" keeps the whole name).
# A new file re-runs the configuration.
function(horalux_per_source pattern suffix command)
  file(GLOB sources CONFIGURE_DEPENDS ${pattern})
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME_WE)
    if(NOT suffix STREQUAL "")
      string(REGEX REPLACE "${suffix}$" "" name ${name})
    endif()
    cmake_language(CALL ${command} ${src} ${name})
  endforeach()
endfunction()

# Includes <file>.cmake beside a source file when there is one: the extra
# lines one test or benchmark needs.
macro(horalux_include_beside src)
  get_filename_component(_horalux_dir ${src} DIRECTORY)
  get_filename_component(_horalux_file ${src} NAME_WE)
  if(EXISTS ${_horalux_dir}/${_horalux_file}.cmake)
    include(${_horalux_dir}/${_horalux_file}.cmake)
  endif()
endmacro()

# Sets out_var to the files' texts, each ended by a newline; an edit of any
# of them re-runs the configuration.
function(horalux_join_files out_var)
  set(text "")
  foreach(f IN LISTS ARGN)
    file(READ ${f} part)
    string(APPEND text "${part}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Joins the folders' export fragments into one module definition file.
function(horalux_finish_dll)
  if(NOT HORALUX_WIN32)
    return()
  endif()
  get_property(fragments GLOBAL PROPERTY HORALUX_DEF_FRAGMENTS)
  set(def ${CMAKE_BINARY_DIR}/HORALUX.def)
  horalux_join_files(exports ${fragments})
  file(GENERATE OUTPUT ${def} CONTENT "LIBRARY HORALUX.hpi\nEXPORTS\n${exports}")
  target_sources(HORALUX PRIVATE ${def})
  get_property(libs GLOBAL PROPERTY HORALUX_DLL_LIBS)
  target_link_libraries(HORALUX PRIVATE ${libs} user32 gdi32 kernel32)
endfunction()
