# The ui package: preference store (Secret Service for credentials), log printer, formats and
# image helpers.
target_link_libraries(tavik_app PUBLIC PkgConfig::SECRET PkgConfig::ICU)
target_compile_definitions(tavik_app PRIVATE TAVIK_APPLICATION_ID="${TAVIK_APPLICATION_ID}")
