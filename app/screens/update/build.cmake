# The maker's web address; the update screen opens its download page ("/dl").
set(TAVIK_MAKER_WEB_ADDRESS "https://www.tavik.invalid" CACHE STRING "The maker's web address (scheme and host)")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/update_app_screen.cc APPEND PROPERTY
  COMPILE_DEFINITIONS TAVIK_MAKER_WEB_ADDRESS="${TAVIK_MAKER_WEB_ADDRESS}")
