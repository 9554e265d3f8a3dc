# The start-up sequence is built into the shared library; its test compiles the sources itself.
tavik_test_uses_window()
# Links given at start are tried against the real platform server.
tavik_test_uses_platform_server()
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/app/main/start_up.cc)
target_include_directories(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE tavik_screens)
target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE
  TAVIK_BUNDLE_LAUNCHER="${TAVIK_BUNDLE_DIR}/tavik_launcher"
  TAVIK_RELEASE_CHECK="${CMAKE_SOURCE_DIR}/app/main/check_release_environment.cmake"
  TAVIK_CMAKE="${CMAKE_COMMAND}"
  TAVIK_MAKER_WEB_ADDRESS="${TAVIK_MAKER_WEB_ADDRESS}"
  TAVIK_APPLICATION_ID="${TAVIK_APPLICATION_ID}")
add_dependencies(${TAVIK_TEST_TARGET} tavik_launcher tavik_app tavik_assets tavik_fonts)
# The program's window is read through the accessibility tree.
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2)
target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE PkgConfig::ATSPI)
# The real program's windows share one display with no window manager: the keyboard goes to the
# window under the pointer and the pointer clicks what lies on top, so these tests run alone
# (a harness window of another test shown over the program took its clicks and keys).
set(TAVIK_TEST_LOCK real_program_display)
set(TAVIK_TEST_SERIAL ON)
