# The canvas is drawn on with the pointer in a real window.
tavik_test_uses_window()
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/pointer_strokes.cc)
