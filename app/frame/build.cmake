# The bundled fonts are registered with fontconfig and handed to Pango's fontconfig map.
pkg_check_modules(TAVIK_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig pangoft2)
target_link_libraries(tavik_screens PUBLIC PkgConfig::TAVIK_FONTCONFIG)
