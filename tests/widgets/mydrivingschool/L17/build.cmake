# The logbook's controls run against the real platform server, in a real window, with tiles
# from a local tile server.
tavik_test_uses_platform_server()
tavik_test_uses_window()
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/pointer_strokes.cc)
target_include_directories(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/screens/profile)
