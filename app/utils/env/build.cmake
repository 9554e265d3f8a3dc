# The API base address used when the environment file sets no BASE_URL.
set(TAVIK_DEFAULT_API_URL "https://api.tavik.invalid/" CACHE STRING "Default API base address (HTTPS)")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/environment.cc APPEND PROPERTY
  COMPILE_DEFINITIONS TAVIK_DEFAULT_API_URL="${TAVIK_DEFAULT_API_URL}")
# The maker's web address: its links open in the program and its "/dl" is the download page.
set(TAVIK_MAKER_WEB_ADDRESS "https://www.tavik.invalid" CACHE STRING "The maker's web address (scheme and host)")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/environment.cc APPEND PROPERTY
  COMPILE_DEFINITIONS TAVIK_MAKER_WEB_ADDRESS="${TAVIK_MAKER_WEB_ADDRESS}")
