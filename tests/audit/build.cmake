# The screen audit: a GTK module that the real program loads (GTK_MODULES), and the test that
# starts the program with it against the local platform server and judges its report.
add_library(tavik_screen_audit MODULE
  ${CMAKE_CURRENT_LIST_DIR}/driver/audit_module.cc
  ${CMAKE_CURRENT_LIST_DIR}/driver/audit_driver.cc
  ${CMAKE_CURRENT_LIST_DIR}/driver/audit_checks.cc
  ${CMAKE_CURRENT_LIST_DIR}/driver/audit_visits.cc
  ${CMAKE_SOURCE_DIR}/tests/support/synthetic_input.cc)
target_include_directories(tavik_screen_audit PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR})
target_link_libraries(tavik_screen_audit PRIVATE PkgConfig::GTK3)
set_target_properties(tavik_screen_audit PROPERTIES CXX_VISIBILITY_PRESET hidden)

tavik_test_uses_platform_server()
target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE Boost::json PkgConfig::GIO)
target_compile_definitions(${TAVIK_TEST_TARGET} PRIVATE
  TAVIK_SCREEN_AUDIT_MODULE="$<TARGET_FILE:tavik_screen_audit>"
  TAVIK_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots"
  TAVIK_APPLICATION_ID="${TAVIK_APPLICATION_ID}")
add_dependencies(${TAVIK_TEST_TARGET} tavik_launcher tavik_app tavik_assets tavik_fonts tavik_screen_audit)
set(TAVIK_TEST_LABELS session)
