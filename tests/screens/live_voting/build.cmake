# The live-voting pages run against the real platform server, in a real window; their rules are
# checked without one (the texts still need the localisation runtime, which opens the display).
tavik_test_uses_platform_server()
tavik_test_uses_window()
