find_package(PNG REQUIRED)
add_dependencies(${TEST_TARGET} horalux-decode)
target_compile_definitions(${TEST_TARGET} PRIVATE HORALUX_DECODE_TOOL="$<TARGET_FILE:horalux-decode>"
                           HORALUX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(${TEST_TARGET} PRIVATE PNG::PNG)
