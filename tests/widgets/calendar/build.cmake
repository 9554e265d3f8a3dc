# The calendars are drawn in real windows; their rules and the data source need none.
tavik_test_uses_window()
