target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE PkgConfig::SOUP)
