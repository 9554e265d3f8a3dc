target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE sqlite_library_plugin system_volume_plugin file_opener_plugin
  url_opener_plugin audio_player_plugin window_frame_plugin PkgConfig::GTK3)
target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE tavik_engine)
