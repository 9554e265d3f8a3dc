# Configures the source tree afresh into BINARY_DIR with the cache entries in ARGS (separated by
# "|") and fails if configuring fails. Run by the test of the documented configurations: a
# configuration that is only ever built from an old cache hides an error of a first configure.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DARGS="-DCMAKE_BUILD_TYPE=Release|..." -P configure_check.cmake
file(REMOVE_RECURSE "${BINARY_DIR}")
string(REPLACE "|" ";" args "${ARGS}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${BINARY_DIR}" -G Ninja ${args}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
file(REMOVE_RECURSE "${BINARY_DIR}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring with ${args} failed:\n${output}")
endif()
