# The administrator password of an exam computer is kept as a libsodium digest.
pkg_check_modules(TAVIK_SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(tavik_screens PUBLIC PkgConfig::TAVIK_SODIUM)
