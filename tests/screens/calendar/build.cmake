# The employee's calendar runs against the real platform server, in a real window.
tavik_test_uses_platform_server()
tavik_test_uses_window()
set(TAVIK_TEST_LABELS session)
