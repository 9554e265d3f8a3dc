# The exam-computer screens run in a real window against the real platform server and its exam-computer socket.
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/ui_harness.cc
                                            ${CMAKE_SOURCE_DIR}/tests/tools/platform_server/server_process.cc)
target_include_directories(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/tools/platform_server)
target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE tavik_platform_server_core PkgConfig::SOUP)
target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE
  TAVIK_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots"
  TAVIK_PLATFORM_SERVER="$<TARGET_FILE:tavik_platform_server>"
  TAVIK_PLATFORM_SERVER_SEED="${CMAKE_SOURCE_DIR}/tools/platform_server/seed")
add_dependencies(${TAVIK_TEST_TARGET} tavik_platform_server)
set(TAVIK_TEST_LABELS session)
