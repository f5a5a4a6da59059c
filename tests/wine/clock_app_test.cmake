# Runs the clock app beside it in build/win32/bin; draws the generated face
# (and its 256 colours for the Pi file) itself to compare the app's window with.
add_dependencies(${TEST_TARGET} clockapp)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tools/clock_assets.cpp
               ${CMAKE_SOURCE_DIR}/tools/palette_image.cpp)
