# Records generated from schema/: one header and source per schema file, plus the forward
# declarations, stand-ins for names no file defines yet, and the registries. One generator run
# covers every file (edges cross files); unchanged outputs keep their time stamps.
file(GLOB_RECURSE TAVIK_SCHEMA_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/schema
  ${CMAKE_SOURCE_DIR}/schema/*.records)
list(SORT TAVIK_SCHEMA_FILES)
set(TAVIK_RECORDS_DIR ${CMAKE_BINARY_DIR}/generated)
set(TAVIK_RECORDS_SOURCES ${TAVIK_RECORDS_DIR}/models/records/registry.cc ${TAVIK_RECORDS_DIR}/models/records/stubs.cc)
set(TAVIK_RECORDS_OUTPUTS ${TAVIK_RECORDS_SOURCES} ${TAVIK_RECORDS_DIR}/models/records/forward.h
  ${TAVIK_RECORDS_DIR}/models/records/info.h ${TAVIK_RECORDS_DIR}/models/records/all.h ${TAVIK_RECORDS_DIR}/models/records/stubs.h)
set(TAVIK_SCHEMA_INPUTS "")
foreach(rel ${TAVIK_SCHEMA_FILES})
  string(REGEX REPLACE "\\.records$" "" stem ${rel})
  list(APPEND TAVIK_RECORDS_SOURCES ${TAVIK_RECORDS_DIR}/models/${stem}.cc)
  list(APPEND TAVIK_RECORDS_OUTPUTS ${TAVIK_RECORDS_DIR}/models/${stem}.cc ${TAVIK_RECORDS_DIR}/models/${stem}.h)
  list(APPEND TAVIK_SCHEMA_INPUTS ${CMAKE_SOURCE_DIR}/schema/${rel})
endforeach()
file(GLOB TAVIK_RECORDGEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/recordgen/*.py)

add_custom_command(
  OUTPUT ${TAVIK_RECORDS_DIR}/records.stamp
  BYPRODUCTS ${TAVIK_RECORDS_OUTPUTS}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/recordgen/recordgen.py
          --out ${TAVIK_RECORDS_DIR} --stamp ${TAVIK_RECORDS_DIR}/records.stamp ${CMAKE_SOURCE_DIR}/schema
  DEPENDS ${TAVIK_SCHEMA_INPUTS} ${TAVIK_RECORDGEN_SOURCES}
  COMMENT "Generating records from schema/"
  VERBATIM)
add_custom_target(tavik_records_gen DEPENDS ${TAVIK_RECORDS_DIR}/records.stamp)
add_dependencies(tavik_models tavik_records_gen)
target_sources(tavik_models PRIVATE ${TAVIK_RECORDS_SOURCES})
target_include_directories(tavik_models PUBLIC ${TAVIK_RECORDS_DIR})
# The generated sources hold only descriptor tables, constructors and thin wrappers; the reading
# and writing itself is compiled once in models/records. Optimising them little keeps the build fast.
set_source_files_properties(${TAVIK_RECORDS_SOURCES} PROPERTIES COMPILE_OPTIONS "-O1;-g1")

# Answers are read into records straight from simdjson's document.
target_link_libraries(tavik_models PUBLIC simdjson::simdjson)
