# Runs the clock app beside it in build/win32/bin; draws the generated face
# (and its 256 colours for the Pi file) itself to compare the app's window with;
# reads the release folder's README.txt.
add_dependencies(${TEST_TARGET} clockapp release_folder)
set_tests_properties(wine.${name} PROPERTIES ENVIRONMENT "HORALUX_RELEASE_DIR=${HORALUX_RELEASE_DIR}")
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tools/clock_assets.cpp
               ${CMAKE_SOURCE_DIR}/tools/palette_image.cpp)
