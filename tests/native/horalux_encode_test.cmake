find_package(PNG REQUIRED)
add_dependencies(${TEST_TARGET} horalux-encode horalux-decode)
target_compile_definitions(${TEST_TARGET} PRIVATE HORALUX_ENCODE_TOOL="$<TARGET_FILE:horalux-encode>"
                           HORALUX_DECODE_TOOL="$<TARGET_FILE:horalux-decode>")
target_link_libraries(${TEST_TARGET} PRIVATE PNG::PNG)
