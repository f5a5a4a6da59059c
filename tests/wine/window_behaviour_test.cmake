# The foreground and the move loop are shared by every window on the display:
# other tests' windows must not come and go meanwhile.
set_tests_properties(wine.${name} PROPERTIES RUN_SERIAL TRUE)
