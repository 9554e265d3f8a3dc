# The data fetcher compares the build number of this build with the server's minimum.
# Set on the layer, not the file: a file with definitions of its own leaves the unity batches.
target_compile_definitions(tavik_screens PRIVATE TAVIK_BUILD_NUMBER="${TAVIK_BUILD_NUMBER}")
