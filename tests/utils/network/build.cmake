# Broken answers come from the real platform server's fault switches.
# The failure dialogs run in a real window.
tavik_test_uses_platform_server()
tavik_test_uses_window()
