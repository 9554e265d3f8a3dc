# The idle sign-out reads input from a real window's event stream.
tavik_test_uses_window()
