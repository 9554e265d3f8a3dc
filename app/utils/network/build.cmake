# The HTTP client goes through libsoup; the client version header carries the project's version.
target_link_libraries(tavik_data PUBLIC PkgConfig::SOUP)
target_compile_definitions(tavik_data PRIVATE TAVIK_APP_VERSION="${PROJECT_VERSION}" TAVIK_BUILD_NUMBER="${PROJECT_VERSION_PATCH}")
