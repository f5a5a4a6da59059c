# horalux-encode's PNG and PPM readers, compiled in here: the fuzz
# configuration builds no tools.
find_package(PNG REQUIRED)
target_sources(${FUZZ_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/cli/png_input.cpp ${CMAKE_SOURCE_DIR}/cli/ppm_input.cpp
               ${CMAKE_SOURCE_DIR}/cli/input_header.cpp ${CMAKE_SOURCE_DIR}/cli/picture_rows.cpp)
target_link_libraries(${FUZZ_TARGET} PRIVATE PNG::PNG)
target_link_libraries(seeds_encode_input PRIVATE PNG::PNG)
