# Runs the clock app beside it in build/win32/bin.
add_dependencies(${TEST_TARGET} clockapp)
