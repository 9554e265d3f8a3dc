tavik_test_uses_window()
target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE TAVIK_MAKER_WEB_ADDRESS="${TAVIK_MAKER_WEB_ADDRESS}")
