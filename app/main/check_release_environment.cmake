# Fails when the environment file ENV_FILE sets DEBUG_LICENSE (a ticket code that must not
# ship). Names the file and the line number only, never the value.
if(NOT EXISTS "${ENV_FILE}")
  return()
endif()
file(STRINGS "${ENV_FILE}" lines)
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "^[ \t]*(export[ \t]+)?DEBUG_LICENSE[ \t]*=")
    message(FATAL_ERROR "${ENV_FILE}:${number}: a release build must not carry DEBUG_LICENSE")
  endif()
endforeach()
