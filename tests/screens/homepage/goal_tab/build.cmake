# The goal pages are shown in a real window.
tavik_test_uses_window()
