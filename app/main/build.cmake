# The version text of the program and the release check of its environment file.
set(TAVIK_BUILD_NUMBER "1" CACHE STRING "Build number of this build")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/start_up.cc APPEND PROPERTY
  COMPILE_DEFINITIONS TAVIK_VERSION="${PROJECT_VERSION}" TAVIK_BUILD_NUMBER="${TAVIK_BUILD_NUMBER}")

# A release build carries no debug ticket code among its assets.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(TAVIK_RELEASE_BUILD_DEFAULT ON)
else()
  set(TAVIK_RELEASE_BUILD_DEFAULT OFF)
endif()
option(TAVIK_RELEASE_BUILD "Refuse an environment file with DEBUG_LICENSE" ${TAVIK_RELEASE_BUILD_DEFAULT})
if(TAVIK_RELEASE_BUILD)
  set(TAVIK_RELEASE_CHECK_STAMP ${CMAKE_BINARY_DIR}/release_environment.stamp)
  add_custom_command(OUTPUT ${TAVIK_RELEASE_CHECK_STAMP}
    COMMAND ${CMAKE_COMMAND} -DENV_FILE=${CMAKE_SOURCE_DIR}/assets/.env
            -P ${CMAKE_CURRENT_LIST_DIR}/check_release_environment.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${TAVIK_RELEASE_CHECK_STAMP}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/.env ${CMAKE_CURRENT_LIST_DIR}/check_release_environment.cmake
    COMMENT "Checking the environment file of a release build")
  add_custom_target(tavik_release_environment_check ALL DEPENDS ${TAVIK_RELEASE_CHECK_STAMP})
  add_dependencies(tavik_assets tavik_release_environment_check)
endif()
