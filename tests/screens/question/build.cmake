# The session runs against the real platform server; the screen's tests use a real window (and
# drag its panel with the pointer).
tavik_test_uses_platform_server()
tavik_test_uses_window()
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/pointer_strokes.cc)
