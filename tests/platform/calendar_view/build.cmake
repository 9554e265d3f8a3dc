# The calendar view runs in a real window on the test display and saves screenshots.
tavik_test_uses_window()
