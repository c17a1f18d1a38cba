# Writes the version script that gives a library's own strong definitions the version
# node of its flavour:
#   cmake -D NM=<nm> -D NODE=<node> -D OUTPUT=<file> -P flavour_version_script.cmake <object>...
# Weak and unique definitions (inline functions, their statics, template instances, type
# information) are left out: they stay without version, so that every library of the
# process still shares one copy of each.

# The objects are the arguments after the script's own name.
set(objects "")
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(CMAKE_ARGV${i} STREQUAL "-P")
    math(EXPR first "${i} + 2")
  elseif(DEFINED first AND i GREATER_EQUAL first AND i LESS CMAKE_ARGC)
    list(APPEND objects "${CMAKE_ARGV${i}}")
  endif()
endforeach()
if(NOT NM OR NOT NODE OR NOT OUTPUT OR NOT objects)
  message(FATAL_ERROR "flavour_version_script: NM, NODE, OUTPUT and at least one object are needed")
endif()

execute_process(COMMAND ${NM} --defined-only --extern-only --format=posix ${objects}
  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "flavour_version_script: ${NM} failed on ${objects}")
endif()

# A line of the POSIX format is "<name> <type> [<value> [<size>]]"; a line that ends
# in ":" names the object that follows.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+) ([BDGRSTi]) ")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)

set(text "${NODE} {\n")
if(names)
  string(APPEND text "  global:\n")
endif()
foreach(symbol IN LISTS names)
  string(APPEND text "    \"${symbol}\";\n")
endforeach()
string(APPEND text "};\n")
file(WRITE "${OUTPUT}" "${text}")
