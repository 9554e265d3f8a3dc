# Local days and daylight-saving changes are tested in the Vienna zone.
target_sources(${TAVIK_TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/vienna_time_zone.cc)
# The entry that opens the question screen on a set lives with the home widgets (tavik_screens).
target_link_libraries(${TAVIK_TEST_TARGET} PRIVATE tavik_screens)
