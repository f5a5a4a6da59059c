# The clock assets and the image writers live in tools/; libpng decodes the
# PNG writer's output as the reference, libjpeg (through the fixtures) the
# JPEG writer's, the library's own Pi loader the Pi writer's.
find_package(PNG REQUIRED)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tools/clock_assets.cpp
               ${CMAKE_SOURCE_DIR}/tools/image_files.cpp ${CMAKE_SOURCE_DIR}/tools/jpeg_file.cpp
               ${CMAKE_SOURCE_DIR}/tools/palette_image.cpp ${CMAKE_SOURCE_DIR}/tools/pi_file.cpp)
target_link_libraries(${TEST_TARGET} PRIVATE PNG::PNG)
