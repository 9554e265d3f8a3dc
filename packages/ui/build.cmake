# The ui package's foundations: preference store (Secret Service for credentials), log printer,
# formats and image helpers.
target_link_libraries(tavik_foundation PUBLIC PkgConfig::SECRET PkgConfig::ICU PkgConfig::GTKMM)
target_compile_definitions(tavik_foundation PRIVATE TAVIK_APPLICATION_ID="${TAVIK_APPLICATION_ID}")
