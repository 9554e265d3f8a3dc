target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE PkgConfig::SOUP)
target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE TAVIK_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
