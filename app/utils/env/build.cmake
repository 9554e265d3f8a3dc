# The API base address used when the environment file sets no BASE_URL.
set(TAVIK_DEFAULT_API_URL "https://api.tavik.invalid/" CACHE STRING "Default API base address (HTTPS)")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/environment.cc APPEND PROPERTY
  COMPILE_DEFINITIONS TAVIK_DEFAULT_API_URL="${TAVIK_DEFAULT_API_URL}")
