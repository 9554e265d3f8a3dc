# The result and exam-start screens run in a real window against the platform server.
tavik_test_uses_platform_server()
tavik_test_uses_window()
target_include_directories(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/screens/question)
