# A menu closes when its window loses activation: no other test's windows may
# come up while it is open.
set_tests_properties(wine.${name} PROPERTIES RUN_SERIAL TRUE)
