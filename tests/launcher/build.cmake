pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE tavik_launcher_rules PkgConfig::X11 PkgConfig::GTK3 tavik_engine)
# The plug-in headers name the registrars the launcher must request.
foreach(plugin audio_player window_frame accent_color file_saver file_chooser gtk_integration media_libraries
        video_output file_opener vector_animation sqlite_library url_opener system_volume)
  target_include_directories(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/plugins/${plugin})
endforeach()
add_dependencies(${TAVIK_TEST_TARGET} tavik_launcher)
# The control-flow check reads the objects in the build tree.
target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE TAVIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
if(TAVIK_USE_MIMALLOC)
  target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE TAVIK_LINKS_MIMALLOC)
endif()
if(NOT TAVIK_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE TAVIK_FORTIFIED)
endif()
