target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/cli/input_tree.cpp ${CMAKE_SOURCE_DIR}/cli/output_file.cpp
               ${CMAKE_SOURCE_DIR}/cli/tool_conventions.cpp)
