# The texts of the help centre need the localisation runtime, which opens the display.
set(TAVIK_TEST_LABELS session)
