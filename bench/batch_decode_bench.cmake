add_dependencies(${BENCH_TARGET} horalux-decode)
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/cli/batch_runner.cpp)
target_compile_definitions(${BENCH_TARGET} PRIVATE HORALUX_DECODE_TOOL="$<TARGET_FILE:horalux-decode>")
