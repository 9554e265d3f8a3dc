# The rules run without a display; the lesson pages run against the real platform server, in a
# real window, signed in as the seeded employee.
tavik_test_uses_platform_server()
tavik_test_uses_window()
set(TAVIK_TEST_LABELS session)
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/pointer_strokes.cc)
# Students' cards are photographed as QR codes drawn by libqrencode, as the program draws them.
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/card_picture.cc)
