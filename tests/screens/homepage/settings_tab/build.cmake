# The help pages run over the real platform server's seeded student and the shipped help
# bundle, in a real window; a video tile plays a file served on 127.0.0.1.
tavik_test_uses_platform_server()
tavik_test_uses_window()
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/video_file.cc)
