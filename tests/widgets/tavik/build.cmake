# The same pieces drawn at scale 2, as on a HiDPI screen.
tavik_test_uses_window()
add_test(NAME BrandViews.hiDpiAtScale2 COMMAND ${TAVIK_TEST_TARGET} --gtest_filter=BrandViews.hiDpi*)
set_tests_properties(BrandViews.hiDpiAtScale2 PROPERTIES ENVIRONMENT "GDK_SCALE=2" TIMEOUT 120)
