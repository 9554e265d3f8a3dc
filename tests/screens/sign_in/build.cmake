# The sign-in screens run in a real window against the real platform server.
tavik_test_uses_platform_server()
tavik_test_uses_window()
set(TAVIK_TEST_LABELS session)
