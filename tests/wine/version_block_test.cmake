# GetFileVersionInfo and VerQueryValue read the block as other programs do.
target_link_libraries(${TEST_TARGET} PRIVATE version)
