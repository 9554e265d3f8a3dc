# The API base address used when the environment file sets no BASE_URL.
set(TAVIK_DEFAULT_API_URL "https://api.tavik.invalid/" CACHE STRING "Default API base address (HTTPS)")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/environment.cc APPEND PROPERTY
  COMPILE_DEFINITIONS TAVIK_DEFAULT_API_URL="${TAVIK_DEFAULT_API_URL}")
# The maker's web address: its links open in the program and its "/dl" is the download page.
set(TAVIK_MAKER_WEB_ADDRESS "https://www.tavik.invalid" CACHE STRING "The maker's web address (scheme and host)")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/environment.cc APPEND PROPERTY
  COMPILE_DEFINITIONS TAVIK_MAKER_WEB_ADDRESS="${TAVIK_MAKER_WEB_ADDRESS}")
# The map services: the tile server (an address with {z}, {x} and {y}; empty: the maps draw no
# tiles) and the web map service whose search a map opens, when the environment file names none.
set(TAVIK_DEFAULT_MAP_TILE_SERVER "" CACHE STRING "Default map tile address with {z}, {x} and {y}")
set(TAVIK_DEFAULT_MAP_SEARCH_ADDRESS "https://www.google.com" CACHE STRING "Default web map service (scheme and host)")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/environment.cc APPEND PROPERTY
  COMPILE_DEFINITIONS TAVIK_DEFAULT_MAP_TILE_SERVER="${TAVIK_DEFAULT_MAP_TILE_SERVER}"
  TAVIK_DEFAULT_MAP_SEARCH_ADDRESS="${TAVIK_DEFAULT_MAP_SEARCH_ADDRESS}")
