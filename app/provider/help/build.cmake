# Help articles carry a YAML header, read with libyaml.
target_link_libraries(tavik_data PUBLIC PkgConfig::YAML)
