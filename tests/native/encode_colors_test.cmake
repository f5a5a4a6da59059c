# horalux-encode's readers and colour indexing, compiled into each variant
# (plain, ASan+UBSan), with the loaders' glue they read BMP, JPEG and Pi by.
find_package(PNG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMAGEQUANT REQUIRED IMPORTED_TARGET imagequant)
target_sources(${TEST_TARGET} PRIVATE
               ${CMAKE_SOURCE_DIR}/cli/encode_colors.cpp ${CMAKE_SOURCE_DIR}/cli/encode_input.cpp
               ${CMAKE_SOURCE_DIR}/cli/encode_progress.cpp ${CMAKE_SOURCE_DIR}/cli/input_header.cpp
               ${CMAKE_SOURCE_DIR}/cli/picture_rows.cpp ${CMAKE_SOURCE_DIR}/cli/png_input.cpp
               ${CMAKE_SOURCE_DIR}/cli/ppm_input.cpp ${CMAKE_SOURCE_DIR}/cli/decode_formats.cpp
               ${CMAKE_SOURCE_DIR}/cli/tool_conventions.cpp ${CMAKE_SOURCE_DIR}/cli/output_file.cpp
               ${CMAKE_SOURCE_DIR}/hostemu/sim_screen.cpp ${CMAKE_SOURCE_DIR}/hostemu/sim_var.cpp)
target_link_libraries(${TEST_TARGET} PRIVATE PNG::PNG PkgConfig::IMAGEQUANT)
