# The design and caption settings have no exports in this folder's part: the
# test links the engine itself and sets them directly.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/clock/clock_engine.cpp
               ${CMAKE_SOURCE_DIR}/clock/clock_hands.cpp ${CMAKE_SOURCE_DIR}/core/screen_refresh.cpp)
target_link_libraries(${TEST_TARGET} PRIVATE winmm)
