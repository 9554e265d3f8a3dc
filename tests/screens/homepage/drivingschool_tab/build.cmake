# The booking controller runs its commands against the real platform server, started on a free port.
tavik_test_uses_platform_server()
