# The version text of the program and the release check of its environment file.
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

# The fonts beside the executable (data/fonts): Roboto, the colour emoji and the reading font
# of the design settings, taken from the Debian font packages that the install script puts on
# the build machine.
set(TAVIK_FONT_SOURCES "")
foreach(face Regular Medium Bold Italic Light Black)
  if(EXISTS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-${face}.ttf)
    list(APPEND TAVIK_FONT_SOURCES /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-${face}.ttf)
  endif()
endforeach()
foreach(face Regular Bold Italic BoldItalic)
  if(EXISTS /usr/share/fonts/opentype/opendyslexic/OpenDyslexic-${face}.otf)
    list(APPEND TAVIK_FONT_SOURCES /usr/share/fonts/opentype/opendyslexic/OpenDyslexic-${face}.otf)
  endif()
endforeach()
if(EXISTS /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf)
  list(APPEND TAVIK_FONT_SOURCES /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf)
endif()
set(TAVIK_FONTS_STAMP ${CMAKE_BINARY_DIR}/fonts.stamp)
add_custom_command(OUTPUT ${TAVIK_FONTS_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVIK_BUNDLE_DIR}/data/fonts
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TAVIK_FONT_SOURCES} ${TAVIK_BUNDLE_DIR}/data/fonts
  COMMAND ${CMAKE_COMMAND} -E touch ${TAVIK_FONTS_STAMP}
  DEPENDS ${TAVIK_FONT_SOURCES}
  COMMENT "Copying the bundled fonts")
add_custom_target(tavik_fonts ALL DEPENDS ${TAVIK_FONTS_STAMP})
add_dependencies(tavik_screens tavik_fonts)

# cmake --install: the bundle under <prefix>/lib/<application id>, a command in bin/, the
# desktop entry and the icon, both named by the application identifier, which is also the
# window's icon name.
install(DIRECTORY ${TAVIK_BUNDLE_DIR}/ DESTINATION lib/${TAVIK_APPLICATION_ID} USE_SOURCE_PERMISSIONS)
# The prefix is the one given to cmake --install, so the entry is written then.
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(MAKE_DIRECTORY \"\${root}/bin\" \"\${root}/share/applications\")
  file(CREATE_LINK ../lib/${TAVIK_APPLICATION_ID}/tavik_launcher \"\${root}/bin/${TAVIK_FLAVOR}\" SYMBOLIC)
  set(TAVIK_INSTALL_DIR \"\${CMAKE_INSTALL_PREFIX}/lib/${TAVIK_APPLICATION_ID}\")
  set(TAVIK_APPLICATION_ID ${TAVIK_APPLICATION_ID})
  set(TAVIK_CLIENT_TITLE \"${TAVIK_CLIENT_TITLE}\")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/application.desktop.in
                 \"\${root}/share/applications/${TAVIK_APPLICATION_ID}.desktop\" @ONLY)
  message(STATUS \"Installing: \${root}/share/applications/${TAVIK_APPLICATION_ID}.desktop\")")
install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/app_icon.svg DESTINATION share/icons/hicolor/scalable/apps
  RENAME ${TAVIK_APPLICATION_ID}.svg)
