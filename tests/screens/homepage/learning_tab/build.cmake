# The cards run over the real platform server's seeded student, in a real window.
tavik_test_uses_platform_server()
tavik_test_uses_window()
