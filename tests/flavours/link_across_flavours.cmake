# Links a program built for one flavour against each flavour's base library: the own
# flavour must link, the other must fail on the flavour-tagged symbol.
# -D CXX=... -D SOURCE=... -D INCLUDE=... -D LIBDIR=...
# The programs are linked in a temporary folder of their own, removed at the end.
set(tmp "$ENV{TMPDIR}")
if(NOT tmp)
  set(tmp /tmp)
endif()
execute_process(COMMAND mktemp -d "${tmp}/orva_link_across.XXXXXX" OUTPUT_VARIABLE WORKDIR
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a temporary folder in ${tmp}")
endif()
macro(fail text)
  file(REMOVE_RECURSE "${WORKDIR}")
  message(FATAL_ERROR "${text}")
endmacro()
foreach(pair "2011;20-11;19-03;r20_11" "1903;19-03;20-11;r19_03")
  list(GET pair 0 macro)
  list(GET pair 1 own)
  list(GET pair 2 other)
  list(GET pair 3 tag)
  foreach(library ${own} ${other})
    execute_process(
      COMMAND ${CXX} -std=c++17 -DORVA_FLAVOUR=${macro} -I${INCLUDE} ${SOURCE} -L${LIBDIR}
              -ltovo_core-${library} -Wl,--no-undefined -o ${WORKDIR}/initialize_${macro}_${library}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(library STREQUAL own AND NOT status EQUAL 0)
      fail("flavour ${macro} failed to link against its own tovo_core-${own}:\n${out}")
    endif()
    if(library STREQUAL other)
      if(status EQUAL 0)
        fail("flavour ${macro} linked against tovo_core-${other}")
      endif()
      if(NOT out MATCHES "undefined reference to .*initialize.*${tag}")
        fail("flavour ${macro} failed to link against tovo_core-${other}, but not on the tagged symbol:\n${out}")
      endif()
      message(STATUS "flavour ${macro} against tovo_core-${other}: refused as it should be")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${WORKDIR}")
