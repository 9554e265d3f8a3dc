# The socket tests talk to the real platform server (started as a program) and to a fake pad
# service whose certificate the test makes with GnuTLS.
tavik_test_uses_platform_server()
pkg_check_modules(GNUTLS REQUIRED IMPORTED_TARGET gnutls)
target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE PkgConfig::GNUTLS)
