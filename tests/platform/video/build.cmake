# The player plays a generated file in a real window.
tavik_test_uses_window()
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/video_file.cc)
