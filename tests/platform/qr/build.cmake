# The pictures of the tests are drawn with libqrencode, as the program draws its codes.
pkg_check_modules(QRENCODE_FOR_TESTS REQUIRED IMPORTED_TARGET libqrencode)
target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE PkgConfig::QRENCODE_FOR_TESTS)
