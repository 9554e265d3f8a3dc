tavik_test_uses_window()
