# The logbook's controls run against the real platform server, in a real window, with tiles
# from a local tile server.
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/tools/platform_server/server_process.cc
                                            ${CMAKE_SOURCE_DIR}/tests/support/ui_harness.cc
                                            ${CMAKE_SOURCE_DIR}/tests/support/pointer_strokes.cc)
target_include_directories(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/tools/platform_server
                                                        ${CMAKE_SOURCE_DIR}/tests/screens/profile)
target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE tavik_platform_server_core PkgConfig::SOUP)
target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE
  TAVIK_PLATFORM_SERVER="$<TARGET_FILE:tavik_platform_server>"
  TAVIK_PLATFORM_SERVER_SEED="${CMAKE_SOURCE_DIR}/tools/platform_server/seed"
  TAVIK_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
add_dependencies(${TAVIK_TEST_TARGET} tavik_platform_server)
