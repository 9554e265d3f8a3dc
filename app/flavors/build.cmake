# The flavour name is a build setting (cmake/flavor.cmake).
# (On the layer, so that the file stays in its unity batch.)
target_compile_definitions(tavik_screens PRIVATE TAVIK_FLAVOR="${TAVIK_FLAVOR}")
