# The chat's rules are read in Vienna (summer and winter time); the chat itself runs against the
# real platform server's seeded student, in a real window.
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/vienna_time_zone.cc)
tavik_test_uses_platform_server()
tavik_test_uses_window()
