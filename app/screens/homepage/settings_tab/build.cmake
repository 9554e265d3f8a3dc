# The settings list's version line shows the program's version and build number.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/settings_options_list.cc APPEND PROPERTY
  COMPILE_DEFINITIONS TAVIK_VERSION="${PROJECT_VERSION}" TAVIK_BUILD_NUMBER="${TAVIK_BUILD_NUMBER}")
