# Broken answers come from the real platform server's fault switches.
tavik_test_uses_platform_server()
