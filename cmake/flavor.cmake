# Build settings of the white-label flavour.
set(TAVIK_FLAVOR "wenlow" CACHE STRING "White-label flavour of this build")
set(TAVIK_APPLICATION_ID "at.wenlow.client" CACHE STRING "Reverse-domain application identifier (also the window icon name)")
set(TAVIK_CLIENT_TITLE "Wenlow" CACHE STRING "Window title of the flavour")
# Read by the fragments of several layers (version lines, the fetcher's minimum-build check).
set(TAVIK_BUILD_NUMBER "1" CACHE STRING "Build number of this build")
