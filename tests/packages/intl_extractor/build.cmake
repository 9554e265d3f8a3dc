target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE TAVIK_PYTHON="${Python3_EXECUTABLE}")
