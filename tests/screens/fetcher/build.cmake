# The road talks to a local HTTP peer; the sign-out runs against the platform server.
target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE PkgConfig::SOUP)
tavik_test_uses_platform_server()
