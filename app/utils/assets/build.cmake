# The repository's assets/ folder is copied to <bundle>/data/assets, where the asset bundle of
# the running program finds it (its keys start with "assets/").
file(GLOB_RECURSE TAVIK_ASSET_FILES CONFIGURE_DEPENDS LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/assets/*)
set(TAVIK_ASSETS_STAMP ${CMAKE_BINARY_DIR}/assets.stamp)
add_custom_command(OUTPUT ${TAVIK_ASSETS_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TAVIK_BUNDLE_DIR}/data/assets
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets ${TAVIK_BUNDLE_DIR}/data/assets
  COMMAND ${CMAKE_COMMAND} -E touch ${TAVIK_ASSETS_STAMP}
  DEPENDS ${TAVIK_ASSET_FILES}
  COMMENT "Copying assets into the bundle")
add_custom_target(tavik_assets ALL DEPENDS ${TAVIK_ASSETS_STAMP})
add_dependencies(tavik_foundation tavik_assets)
