# Bodies are built with designated initializers that leave optional fields out on purpose.
target_compile_options(${TAVIK_TEST_TARGET} PRIVATE -Wno-missing-field-initializers)
