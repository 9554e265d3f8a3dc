# The version and build number the error card shows.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/tavik/error_card.cc APPEND PROPERTY
  COMPILE_DEFINITIONS TAVIK_VERSION="${PROJECT_VERSION}" TAVIK_BUILD_NUMBER="${TAVIK_BUILD_NUMBER}")
# The QR code view draws its symbols with libqrencode.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
target_link_libraries(tavik_screens PUBLIC PkgConfig::QRENCODE)
