# The canvas is drawn on with the pointer in a real window.
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/ui_harness.cc
                                            ${CMAKE_SOURCE_DIR}/tests/support/pointer_strokes.cc)
target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE TAVIK_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
