# The cards run over the real platform server's seeded student, in a real window; the video
# screen plays a file made at test time.
tavik_test_uses_platform_server()
tavik_test_uses_window()
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/video_file.cc)
