# The data fetcher compares the build number of this build with the server's minimum.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/data_fetcher_controller.cc APPEND PROPERTY
  COMPILE_DEFINITIONS TAVIK_BUILD_NUMBER="${TAVIK_BUILD_NUMBER}")
