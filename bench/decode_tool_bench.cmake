add_dependencies(${BENCH_TARGET} horalux-decode)
target_compile_definitions(${BENCH_TARGET} PRIVATE HORALUX_DECODE_TOOL="$<TARGET_FILE:horalux-decode>")
