# The entry point is internal to the DLL: the test links its source.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/core/dll_main.cpp)
