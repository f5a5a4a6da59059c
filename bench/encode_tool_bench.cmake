find_package(PNG REQUIRED)
add_dependencies(${BENCH_TARGET} horalux-encode)
target_compile_definitions(${BENCH_TARGET} PRIVATE HORALUX_ENCODE_TOOL="$<TARGET_FILE:horalux-encode>")
target_link_libraries(${BENCH_TARGET} PRIVATE PNG::PNG)
