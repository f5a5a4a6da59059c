# The refresh and palette routines are internal: the test links their source.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/core/screen_refresh.cpp)
