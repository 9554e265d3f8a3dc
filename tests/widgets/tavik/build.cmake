target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/ui_harness.cc)
target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE TAVIK_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
# The same pieces drawn at scale 2, as on a HiDPI screen.
add_test(NAME BrandViews.hiDpiAtScale2 COMMAND ${TAVIK_TEST_TARGET} --gtest_filter=BrandViews.hiDpi*)
set_tests_properties(BrandViews.hiDpiAtScale2 PROPERTIES ENVIRONMENT "GDK_SCALE=2" TIMEOUT 120)
