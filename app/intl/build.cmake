# The key table and the four language tables are generated from the text rows at build time;
# the generator stops the build on a key collision, a placeholder mismatch or a wrong count.

set(TAVIK_INTL_ROWS ${CMAKE_SOURCE_DIR}/packages/intl_extractor/texts.json)
set(TAVIK_INTL_GENERATOR ${CMAKE_SOURCE_DIR}/packages/intl_extractor/generate_tables.py)
set(TAVIK_INTL_OUT ${CMAKE_BINARY_DIR}/generated/intl)
set(TAVIK_INTL_SOURCES
  ${TAVIK_INTL_OUT}/intl/generated/key_table.cc
  ${TAVIK_INTL_OUT}/intl/generated/app_localizations_de.cc
  ${TAVIK_INTL_OUT}/intl/generated/app_localizations_en.cc
  ${TAVIK_INTL_OUT}/intl/generated/app_localizations_hr.cc
  ${TAVIK_INTL_OUT}/intl/generated/app_localizations_sl.cc)

add_custom_command(
  OUTPUT ${TAVIK_INTL_SOURCES} ${TAVIK_INTL_OUT}/intl/generated/app_localizations_tables.h
  COMMAND Python3::Interpreter ${TAVIK_INTL_GENERATOR} ${TAVIK_INTL_ROWS} ${TAVIK_INTL_OUT} --counts 1003,78,13 --kept-german 164,153,151
  DEPENDS ${TAVIK_INTL_ROWS} ${TAVIK_INTL_GENERATOR}
  COMMENT "Generating the language tables from texts.json"
  VERBATIM)

target_sources(tavik_intl PRIVATE ${TAVIK_INTL_SOURCES})
target_include_directories(tavik_intl PUBLIC ${TAVIK_INTL_OUT})
target_link_libraries(tavik_intl PUBLIC PkgConfig::ICU)
