# Where the focus starts depends on the dialog being active, which windows of
# tests running beside it can take away.
set_tests_properties(wine.${name} PROPERTIES RUN_SERIAL TRUE)
