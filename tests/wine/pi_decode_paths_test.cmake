# The decoder's insides: the test links the portable code (compiled as in the
# DLL) and runs the list-move cases of the native test on it.
target_link_libraries(${TEST_TARGET} PRIVATE horalux_portable)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/native/pi_list_moves_test.cpp)
