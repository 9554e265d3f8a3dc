# ApiProviderBase is generated from the endpoint table (schema/endpoints) by tools/apigen.
file(GLOB TAVIK_ENDPOINT_TABLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/schema/endpoints/*.endpoints)
list(SORT TAVIK_ENDPOINT_TABLES)
file(GLOB TAVIK_APIGEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/apigen/*.py)
file(GLOB_RECURSE TAVIK_APIGEN_RECORDS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/schema/*.records)
set(TAVIK_API_DIR ${CMAKE_BINARY_DIR}/generated-api)
set(TAVIK_API_OUTPUTS ${TAVIK_API_DIR}/provider/api_base/api_provider_base.h ${TAVIK_API_DIR}/provider/api_base/api_provider_base.cc)
add_custom_command(
  OUTPUT ${TAVIK_API_DIR}/endpoints.stamp
  BYPRODUCTS ${TAVIK_API_OUTPUTS}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/apigen/apigen.py --schema ${CMAKE_SOURCE_DIR}/schema
          --out ${TAVIK_API_DIR} --stamp ${TAVIK_API_DIR}/endpoints.stamp ${TAVIK_ENDPOINT_TABLES}
  DEPENDS ${TAVIK_ENDPOINT_TABLES} ${TAVIK_APIGEN_SOURCES} ${TAVIK_APIGEN_RECORDS}
  COMMENT "Generating the endpoint table from schema/endpoints"
  VERBATIM)
add_custom_target(tavik_api_gen DEPENDS ${TAVIK_API_DIR}/endpoints.stamp)
add_dependencies(tavik_data tavik_api_gen)
target_sources(tavik_data PRIVATE ${TAVIK_API_DIR}/provider/api_base/api_provider_base.cc)
target_include_directories(tavik_data PUBLIC ${TAVIK_API_DIR})
# Thin coroutine wrappers over one executor call each: little to optimise.
set_source_files_properties(${TAVIK_API_DIR}/provider/api_base/api_provider_base.cc PROPERTIES COMPILE_OPTIONS "-O1;-g1")
