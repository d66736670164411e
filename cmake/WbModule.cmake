# wb_add_module(<Name> SOURCES <files...> [LIBS <targets...>])
#
# Builds one module library <Name>.so into the build's modules/ folder. Every module links the
# framework and the shared skeleton; the host's installer step registers every module listed in
# the global property WB_MODULES.
function(wb_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${WB_MODULE_DIR}
    AUTOMOC ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE wb_common keystone Qt6::Widgets ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY WB_MODULES ${name})
endfunction()
