# Drives the clock app's menu module in this process, on a test screen.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/clockapp/app_menu.cpp)
# A menu closes when its window loses activation: no other test's windows may
# come up while it is open.
set_tests_properties(wine.${name} PROPERTIES RUN_SERIAL TRUE)
