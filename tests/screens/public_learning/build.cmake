# The idle sign-out reads input from a real window's event stream; pictures come from the real
# platform server.
tavik_test_uses_window()
tavik_test_uses_platform_server()
