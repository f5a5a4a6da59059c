# The exception guard is internal: the test links the portable decoder.
target_link_libraries(${TEST_TARGET} PRIVATE horalux_portable)
