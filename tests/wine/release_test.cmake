# Runs the release folder's DLL (made by the release_folder target, see
# cmake/HoraluxRelease.cmake); reads the version block as other programs do.
target_link_libraries(${TEST_TARGET} PRIVATE version)
add_dependencies(${TEST_TARGET} release_folder)
set_tests_properties(wine.${name} PROPERTIES ENVIRONMENT "HORALUX_RELEASE_DIR=${HORALUX_RELEASE_DIR}")
