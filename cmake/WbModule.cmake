# wb_add_module(<Name> SOURCES <files...> [LIBS <targets...>] [NOINSTALL] [OUTPUT_DIRECTORY <dir>])
#
# Builds one module library <Name>.so into the build's modules/ folder. Every module links the
# framework and the shared skeleton; the host's installer step registers every module listed in
# the global property WB_MODULES (so a fresh build starts complete). NOINSTALL keeps a library
# (a test module) out of that list; OUTPUT_DIRECTORY puts it elsewhere.
function(wb_add_module name)
  cmake_parse_arguments(ARG "NOINSTALL" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${WB_MODULE_DIR})
  endif()
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
    AUTOMOC ON
    AUTORCC ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE wb_common keystone Qt6::Widgets ${ARG_LIBS})
  if(NOT ARG_NOINSTALL)
    set_property(GLOBAL APPEND PROPERTY WB_MODULES ${name})
  endif()
endfunction()
