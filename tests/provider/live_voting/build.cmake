# The client runs against the real platform server; its texts need the localisation runtime,
# which opens the display.
tavik_test_uses_platform_server()
set(TAVIK_TEST_LABELS session)
