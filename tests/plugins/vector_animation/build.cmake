target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE vector_animation_plugin tavik_engine tavik_platform PkgConfig::GTK3)
