# hostemu's simulated screen, compiled into each variant (plain, ASan+UBSan).
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/hostemu/sim_screen.cpp)
