# Screens, widgets and the kit's controls draw with gtkmm and libhandy.
target_link_libraries(tavik_screens PUBLIC PkgConfig::GTKMM PkgConfig::HANDY)
