# Follows the release folder's docs/scripting.md with the clock's pictures
# beside the DLL (cmake/HoraluxRelease.cmake makes the folder).
add_dependencies(${TEST_TARGET} release_folder clock_assets)
set_tests_properties(wine.${name} PROPERTIES ENVIRONMENT "HORALUX_RELEASE_DIR=${HORALUX_RELEASE_DIR}")
