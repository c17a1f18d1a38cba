# Once every folder has declared its libraries, writes what the tree's checks need to
# know of them into the build folder:
#   orva_libraries.txt  "<library> <install component> <built file>"   (the link-graph test)
#   orva_headers.txt    "<library>|<inc folder>|<definitions>|<include folders>"  (the
#                       header check; lists separated by ';'). The definitions are those
#                       the library is built with: a library whose headers follow their own
#                       macro is checked as its own build sees them.
include_guard(GLOBAL)

function(_orva_write_tree_manifest)
  get_property(libraries GLOBAL PROPERTY ORVA_LIBRARIES)
  set(built "")
  set(headers "")
  foreach(library IN LISTS libraries)
    get_target_property(component ${library} ORVA_COMPONENT)
    get_target_property(source_dir ${library} SOURCE_DIR)
    string(APPEND built "${library} ${component} $<TARGET_FILE:${library}>\n")
    if(EXISTS ${source_dir}/inc)
      string(APPEND headers "${library}|${source_dir}/inc"
        "|$<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>;$<TARGET_PROPERTY:${library},INTERFACE_COMPILE_DEFINITIONS>"
        "|$<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/orva_libraries.txt CONTENT "${built}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/orva_headers.txt CONTENT "${headers}")
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _orva_write_tree_manifest)
