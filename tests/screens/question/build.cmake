# The session runs against the real platform server; the screen's tests use a real window.
tavik_test_uses_platform_server()
tavik_test_uses_window()
