# The picture preload talks to a local HTTP peer.
target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE PkgConfig::SOUP)
