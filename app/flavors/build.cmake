# The flavour name is a build setting (cmake/flavor.cmake).
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/flavor.cc APPEND PROPERTY
  COMPILE_DEFINITIONS TAVIK_FLAVOR="${TAVIK_FLAVOR}")
