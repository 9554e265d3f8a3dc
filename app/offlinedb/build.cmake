# The offline database links SQLite; its migration scripts ship among the assets.
target_link_libraries(tavik_data PUBLIC PkgConfig::SQLITE3)
