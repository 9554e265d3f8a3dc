# The rules run without a display; the texts they look up need the UI binding, so the folder opens one.
tavik_test_uses_window()
