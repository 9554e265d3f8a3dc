# The settings list's version line shows the program's version and build number.
# (On the layer, so that the file stays in its unity batch.)
target_compile_definitions(tavik_screens PRIVATE TAVIK_VERSION="${PROJECT_VERSION}" TAVIK_BUILD_NUMBER="${TAVIK_BUILD_NUMBER}")
