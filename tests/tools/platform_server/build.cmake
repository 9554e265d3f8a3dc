# The tests start the real program on a free port and also check its parts through the library.
target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE tavik_platform_server_core tavik_models PkgConfig::SOUP)
target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE
  TAVIK_PLATFORM_SERVER="$<TARGET_FILE:tavik_platform_server>"
  TAVIK_PLATFORM_SERVER_SEED="${CMAKE_SOURCE_DIR}/tools/platform_server/seed")
add_dependencies(${TAVIK_TEST_TARGET} tavik_platform_server)
