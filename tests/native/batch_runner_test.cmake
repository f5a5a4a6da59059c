target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/cli/batch_runner.cpp)
