# The version and build number the error card shows.
# (On the layer, so that the file stays in its unity batch.)
target_compile_definitions(tavik_screens PRIVATE TAVIK_VERSION="${PROJECT_VERSION}" TAVIK_BUILD_NUMBER="${TAVIK_BUILD_NUMBER}")
# The QR code view draws its symbols with libqrencode.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
target_link_libraries(tavik_screens PUBLIC PkgConfig::QRENCODE)
# Our own drawings are drawn by librsvg in the colours of the theme in force.
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
target_link_libraries(tavik_screens PUBLIC PkgConfig::RSVG)
# The blur of the sign-in backdrop, in the first frame of the first screen: at -O3 the compiler
# sums many bytes of a row at once, and the blur takes half its time at -O2.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tavik/blurred_image.cc PROPERTIES COMPILE_OPTIONS -O3)
