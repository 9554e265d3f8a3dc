# The lists run over the real platform server's catalogue in a real window.
tavik_test_uses_platform_server()
tavik_test_uses_window()
