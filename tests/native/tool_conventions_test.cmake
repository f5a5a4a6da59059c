add_dependencies(${TEST_TARGET} horalux-decode horalux-encode)
target_compile_definitions(${TEST_TARGET} PRIVATE HORALUX_DECODE_TOOL="$<TARGET_FILE:horalux-decode>"
                           HORALUX_ENCODE_TOOL="$<TARGET_FILE:horalux-encode>")
