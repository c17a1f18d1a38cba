# The rules that every library, test and benchmark of Orva shares. A library's own
# CMakeLists.txt only states facts: its name, flavours, sources and links.

include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORVA_ALL_FLAVOURS 19-03 20-11)
# Every library names all that it needs (-Wl,--no-undefined). Off only where the
# toolchain leaves symbols to the program: Clang's sanitizer runtimes are linked into
# the executable, not into each library.
option(ORVA_NO_UNDEFINED "Link libraries with -Wl,--no-undefined" ON)
set(ORVA_DEFAULT_SOVERSION 2)

# Strict warnings for our own code; errors only where ORVA_WERROR is on (our presets),
# never in a packager's build.
add_library(orva_warnings INTERFACE)
target_compile_options(orva_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast
  -Woverloaded-virtual -Wimplicit-fallthrough -Wformat=2 -Wundef -Wmissing-declarations
  $<$<BOOL:${ORVA_WERROR}>:-Werror>)

# The link feature of orva_library's KEPT: links, and of the installed always-loaded
# libraries (orvaConfig.cmake defines it again for the user's project).
set(CMAKE_LINK_LIBRARY_USING_ORVA_KEPT "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_ORVA_KEPT_SUPPORTED TRUE)

# Where the tree is installed may hold no comma (the linker options of a .pc file, -Wl,...,
# split at each one) and no bracket (CMake's own export files find their parts by a glob
# pattern, which reads [x] as a choice of characters). Checked when configured and again when
# installed (cmake --install --prefix); a DESTDIR is only staging, and may.
function(_orva_check_install_path path when)
  if(path MATCHES "[],[]")
    message(FATAL_ERROR "Orva cannot be installed in '${path}' (${when}): a comma or a bracket in "
                        "the path would break its pkg-config and CMake files. Choose a path without them.")
  endif()
endfunction()
_orva_check_install_path("${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}" "CMAKE_INSTALL_PREFIX and CMAKE_INSTALL_LIBDIR")
# Nor may the build folder hold a comma: the linker options that name files in it (the run
# path of the programs built in it, the libraries' version scripts) split at each one too.
if(CMAKE_BINARY_DIR MATCHES ",")
  message(FATAL_ERROR "Orva cannot be built in '${CMAKE_BINARY_DIR}': a comma in the path would split the "
                      "linker options that name files in it. Choose a build folder without one.")
endif()
install(CODE "set(_orva_libdir [==[${CMAKE_INSTALL_LIBDIR}]==])" ALL_COMPONENTS)
install(CODE [[
  if("${CMAKE_INSTALL_PREFIX}/${_orva_libdir}" MATCHES "[],[]")
    message(FATAL_ERROR "Orva cannot be installed in '${CMAKE_INSTALL_PREFIX}/${_orva_libdir}': a comma or a "
                        "bracket in the path would break its pkg-config and CMake files. Choose a path without them.")
  endif()]] ALL_COMPONENTS)

# The folders that a .pc file names. Relative install folders are reached back from the .pc
# file's own folder, however deep the library folder is (lib/x86_64-linux-gnu), so that the
# installed tree may move; an absolute one stays as it is. The folders are written from
# ${pcfiledir} itself, not from ${prefix}: pkg-config's --define-prefix puts the prefix two
# levels above that folder, which is wrong for a library folder two levels deep.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ORVA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(_orva_pc_base "\${prefix}")
else()
  file(RELATIVE_PATH _orva_back "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" _orva_back "${_orva_back}")
  set(ORVA_PC_PREFIX "\${pcfiledir}/${_orva_back}")
  set(_orva_pc_base "${ORVA_PC_PREFIX}")
endif()
foreach(_orva_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_orva_dir}}")
    set(ORVA_PC_${_orva_dir} "${CMAKE_INSTALL_${_orva_dir}}")
  else()
    set(ORVA_PC_${_orva_dir} "${_orva_pc_base}/${CMAKE_INSTALL_${_orva_dir}}")
  endif()
endforeach()
unset(_orva_pc_base)

# The run's own temporary folder, which every test gets as TMPDIR; the suite fails when a
# test leaves anything in it (tmpdir.TestsLeaveNothingBehind). Each CTest run has its own,
# "<ORVA_TEST_TMPDIR>-<run>" (tests/tmpdir.sh), so that two runs in one build folder never
# meet. Its name holds a blank, as a user's folders may: every run tries each path that a
# test hands to a shell or to pkg-config.
string(MD5 _orva_build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_orva_build_hash}" 0 10 _orva_build_hash)
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(_orva_tmp_base "$ENV{TMPDIR}")
else()
  set(_orva_tmp_base /tmp)
endif()
set(ORVA_TEST_TMPDIR "${_orva_tmp_base}/orva ctest-${_orva_build_hash}")
# The command that runs a test in its run's folder.
set(ORVA_TEST_LAUNCHER "${PROJECT_SOURCE_DIR}/tests/tmpdir.sh" run "${ORVA_TEST_TMPDIR}")

# "19-03" -> 1903, the value of the flavour macro.
function(_orva_flavour_number flavour out)
  string(REPLACE "-" "" number "${flavour}")
  set(${out} ${number} PARENT_SCOPE)
endfunction()

# Resolves a link item of a library of flavour `flavour`: a name of ours without
# flavour becomes the target of the same flavour. Sets `out` to the item,
# `pc_out` to the pkg-config module it needs (empty for libc parts and for
# cross-flavour links, whose flavour macro must not reach the user) and
# `replaceable_out` to whether tests may link a double in the item's place.
function(_orva_resolve_link item flavour out pc_out replaceable_out)
  set(pc "")
  set(replaceable FALSE)
  if(flavour AND TARGET ${item}-${flavour})
    set(item ${item}-${flavour})
  endif()
  if(TARGET ${item})
    get_target_property(kind ${item} ORVA_KIND)
    get_target_property(macro ${item} ORVA_FLAVOUR_MACRO)
    get_target_property(its_flavour ${item} ORVA_FLAVOUR)
    if(kind STREQUAL "library")
      set(pc ${item})
      get_target_property(replaceable ${item} ORVA_REPLACEABLE)
      if(flavour AND its_flavour AND NOT its_flavour STREQUAL flavour)
        # A library of the other flavour: link it, but keep its flavour macro away.
        set(item "$<LINK_ONLY:${item}>")
        set(pc "")
      endif()
    elseif(item MATCHES "^orva_gtest::(.*)$")
      set(pc orva-${CMAKE_MATCH_1})
    endif()
  endif()
  if(item STREQUAL "dl" OR item STREQUAL "pthread")
    set(item "")  # part of libc
  endif()
  set(${out} "${item}" PARENT_SCOPE)
  set(${pc_out} "${pc}" PARENT_SCOPE)
  set(${replaceable_out} ${replaceable} PARENT_SCOPE)
endfunction()

# A library that works by being loaded: users keep it under --as-needed, and only it. In this
# tree its users link in --no-as-needed mode. The installed package names, as orva::<target>,
# a target that links the library itself through ORVA_KEPT, which switches the mode for that
# one item and restores the user's own after it.
function(_orva_always_loaded target component)
  target_link_options(${target} INTERFACE $<BUILD_INTERFACE:LINKER:--no-as-needed>)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${target}-library)
  add_library(${target}-kept INTERFACE)
  set_target_properties(${target}-kept PROPERTIES EXPORT_NAME ${target})
  # The export keeps a name inside $<LINK_LIBRARY> as it stands: the installed one is given.
  target_link_libraries(${target}-kept INTERFACE
    "$<LINK_LIBRARY:ORVA_KEPT,$<BUILD_INTERFACE:${target}>$<INSTALL_INTERFACE:orva::${target}-library>>")
  install(TARGETS ${target}-kept EXPORT orva-${component}-targets COMPONENT ${component})
endfunction()

# Gives the strong definitions of `target`'s own objects the version node named after the
# target. The script is written from the objects at every link, so it always lists what
# the library defines. Weak and unique definitions stay unversioned and shared.
function(_orva_flavour_symbols target)
  string(MAKE_C_IDENTIFIER ${target} node)
  string(TOUPPER ${node} node)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.version)
  add_custom_command(TARGET ${target} PRE_LINK
    COMMAND ${CMAKE_COMMAND} -D NM=${CMAKE_NM} -D NODE=${node} -D OUTPUT=${script}
            -P ${ORVA_CMAKE_DIR}/flavour_version_script.cmake $<TARGET_OBJECTS:${target}>
    COMMAND_EXPAND_LISTS VERBATIM)
  target_link_options(${target} PRIVATE LINKER:--version-script=${script})
endfunction()

# orva_library(<name>
#   [FLAVOURS 19-03 20-11]      one library per flavour, named <name>-<flavour>
#   [SOVERSION <n>]              default 2
#   [SOURCES ...] [SOURCES_19-03 ...] [SOURCES_20-11 ...]
#   [LINKS ...] [LINKS_19-03 ...] [LINKS_20-11 ...]
#                                KEPT:<name> records the link even where no symbol binds
#                                to it (under --as-needed the linker would drop it)
#   [FLAVOUR_MACRO <name>]       the macro that carries the flavour, default ORVA_FLAVOUR
#   [SHARED_SOURCES <dir>...]    folders of code compiled into more than one library
#   [COMPONENT <name>]           install component, default "libraries", and "testing"
#                                for a library that links googletest (it installs with it)
#   [ALWAYS_LOADED]              the library works by being loaded (a double, an
#                                interposer, a plug-in): users keep it even under
#                                --as-needed
#   [REPLACEABLE]                tests link a double in its place: the libraries that
#                                link it keep it off their users' link lines, so that
#                                the double comes first whatever the order
#   [FLAVOUR_SYMBOLS])           the library's own strong definitions carry a symbol
#                                version of its flavour (ORVA_LOG_19_03), so that in a
#                                process with both flavours each flavour's callers bind
#                                to its own build; a double, unversioned, still wins
function(orva_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ALWAYS_LOADED;REPLACEABLE;FLAVOUR_SYMBOLS"
    "SOVERSION;FLAVOUR_MACRO;COMPONENT"
    "FLAVOURS;SOURCES;SOURCES_19-03;SOURCES_20-11;LINKS;LINKS_19-03;LINKS_20-11;SHARED_SOURCES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orva_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOVERSION)
    set(arg_SOVERSION ${ORVA_DEFAULT_SOVERSION})
  endif()
  if(NOT arg_FLAVOUR_MACRO)
    set(arg_FLAVOUR_MACRO ORVA_FLAVOUR)
  endif()
  if(NOT arg_COMPONENT)
    set(arg_COMPONENT libraries)
    foreach(item IN LISTS arg_LINKS arg_LINKS_19-03 arg_LINKS_20-11)
      if(item MATCHES "^orva_gtest::")
        set(arg_COMPONENT testing)
      endif()
    endforeach()
  endif()
  set(flavours ${arg_FLAVOURS})
  if(arg_FLAVOUR_SYMBOLS AND (arg_ALWAYS_LOADED OR NOT flavours))
    # A versioned definition wins only over references to its own version: a double
    # with one would lose to the library it replaces.
    message(FATAL_ERROR "orva_library(${name}): FLAVOUR_SYMBOLS is for a flavoured library, not a double")
  endif()
  if(NOT flavours)
    set(flavours none)  # one build without flavour
  endif()

  foreach(flavour IN LISTS flavours)
    if(flavour STREQUAL "none")
      set(single TRUE)
      set(flavour "")
      set(target ${name})
    else()
      set(target ${name}-${flavour})
    endif()
    add_library(${target} SHARED ${arg_SOURCES} ${arg_SOURCES_${flavour}})
    add_library(orva::${target} ALIAS ${target})
    set_target_properties(${target} PROPERTIES
      OUTPUT_NAME ${target}
      VERSION ${arg_SOVERSION}
      SOVERSION ${arg_SOVERSION}
      EXPORT_NAME ${target}
      ORVA_KIND library
      ORVA_FLAVOUR "${flavour}"
      ORVA_FLAVOUR_MACRO ${arg_FLAVOUR_MACRO}
      ORVA_COMPONENT ${arg_COMPONENT}
      ORVA_REPLACEABLE ${arg_REPLACEABLE}
      INSTALL_RPATH "$ORIGIN")
    set_property(TARGET ${target} APPEND PROPERTY EXPORT_PROPERTIES ORVA_KIND ORVA_FLAVOUR ORVA_FLAVOUR_MACRO)
    target_include_directories(${target}
      PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/inc> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
      PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${arg_SHARED_SOURCES})
    set(cflags "")
    if(NOT single)
      _orva_flavour_number(${flavour} number)
      target_compile_definitions(${target} PUBLIC ${arg_FLAVOUR_MACRO}=${number})
      set(cflags "-D${arg_FLAVOUR_MACRO}=${number}")
    endif()
    target_link_libraries(${target} PRIVATE orva_warnings)
    if(ORVA_NO_UNDEFINED)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    # A library records exactly the libraries whose symbols it uses, whatever the
    # compiler's default (Debian's drops --as-needed when a sanitizer is on).
    target_link_options(${target} PRIVATE LINKER:--as-needed)
    # What a library exports, and with which binding and version, is part of its interface
    # (both flavours meet in one process; a double must take the place of the library it
    # replaces). Link-time optimisation, a packager's default (-flto=auto), changes it after
    # the objects: weak definitions that the flavours share turn strong, and the symbol
    # versions are written from the objects. So the libraries are built without it.
    target_compile_options(${target} PRIVATE -fno-lto)
    target_link_options(${target} PRIVATE -fno-lto)
    if(arg_FLAVOUR_SYMBOLS)
      _orva_flavour_symbols(${target})
    endif()
    # In the .pc file the mode is switched for this one library, in one word that names
    # the file itself, so that pkg-config can neither split it nor merge it with another
    # library's, and a reader of the file that drops the -L (CMake's) still finds it.
    # pkgconf escapes no blank in two -Wl words that stand side by side in one file, so
    # library.pc.in keeps the -L between the run path and this word.
    set(pc_libs "-l${target}")
    if(arg_ALWAYS_LOADED)
      set(pc_libs "-Wl,--push-state,--no-as-needed,\${libdir}/lib${target}.so,--pop-state")
      _orva_always_loaded(${target} ${arg_COMPONENT})
    endif()

    # A library that a double may replace is linked privately: on the user's link line
    # it would come ahead of a double named later, and win.
    set(requires "")
    set(requires_private "")
    set(extra_libs "")
    set(private_libs "")
    foreach(item IN LISTS arg_LINKS arg_LINKS_${flavour})
      set(kept FALSE)
      if(item MATCHES "^KEPT:(.+)$")
        set(kept TRUE)
        set(item ${CMAKE_MATCH_1})
      endif()
      _orva_resolve_link(${item} "${flavour}" resolved pc replaceable)
      if(resolved AND kept)
        # On this library's own link line only, so that a user who names it too meets no
        # second form of the same link.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" bare "${resolved}")
        target_link_libraries(${target} PRIVATE "$<LINK_ONLY:$<LINK_LIBRARY:ORVA_KEPT,${bare}>>")
      elseif(resolved AND replaceable)
        # Its headers may still be among ours; installed, they share one include folder.
        target_link_libraries(${target} PRIVATE ${resolved})
        target_include_directories(${target} PUBLIC
          $<BUILD_INTERFACE:$<TARGET_PROPERTY:${resolved},INTERFACE_INCLUDE_DIRECTORIES>>)
      elseif(resolved)
        target_link_libraries(${target} PUBLIC ${resolved})
      endif()
      # A KEPT link is the library's own: a user's link line never names it.
      if(pc AND (replaceable OR kept))
        list(APPEND requires_private ${pc})
      elseif(pc)
        list(APPEND requires ${pc})
      elseif(resolved MATCHES "^\\$<LINK_ONLY:(.*)>$" AND kept)
        list(APPEND private_libs "-l${CMAKE_MATCH_1}")
      elseif(resolved MATCHES "^\\$<LINK_ONLY:(.*)>$")
        list(APPEND extra_libs "-l${CMAKE_MATCH_1}")
      endif()
    endforeach()

    set_property(GLOBAL APPEND PROPERTY ORVA_EXPORT_COMPONENTS ${arg_COMPONENT})
    install(TARGETS ${target} EXPORT orva-${arg_COMPONENT}-targets COMPONENT ${arg_COMPONENT}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    list(JOIN requires " " requires)
    list(JOIN requires_private " " requires_private)
    list(JOIN extra_libs " " extra_libs)
    list(JOIN private_libs " " private_libs)
    set(pc_file ${CMAKE_BINARY_DIR}/pkgconfig/${target}.pc)
    configure_file(${ORVA_CMAKE_DIR}/library.pc.in ${pc_file} @ONLY)
    install(FILES ${pc_file} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${arg_COMPONENT})
    set_property(GLOBAL APPEND PROPERTY ORVA_LIBRARIES ${target})
  endforeach()

  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/inc)
    install(DIRECTORY inc/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT ${arg_COMPONENT})
  endif()
endfunction()

# Tests left out of a configuration, by name and with their reason:
# orva_leave_out(CONFIG <config> TESTS <gtest pattern>... REASON "<why>")
function(orva_leave_out)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "CONFIG;REASON" "TESTS")
  if(NOT ORVA_CONFIG STREQUAL arg_CONFIG)
    return()
  endif()
  if(NOT arg_REASON)
    message(FATAL_ERROR "orva_leave_out: every exclusion needs its REASON")
  endif()
  foreach(pattern IN LISTS arg_TESTS)
    message(STATUS "Left out in ${arg_CONFIG}: ${pattern}: ${arg_REASON}")
    set_property(GLOBAL APPEND PROPERTY ORVA_LEFT_OUT ${pattern})
  endforeach()
endfunction()

# Seconds a test may run before CTest stops it. The sanitizer and emulator presets raise it:
# their programs run several times slower, and slower still on a loaded machine.
set(ORVA_TEST_TIMEOUT 120 CACHE STRING "Seconds a test may run before CTest stops it")

# orva_test(<name> SOURCES ... [LINKS ...] [FLAVOURS ...] [NO_MAIN])
# One test program per flavour (or one, without FLAVOURS), linking the shipped
# shared libraries and googletest's shared main; every test case becomes a CTest test.
function(orva_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_MAIN"
    ""
    "FLAVOURS;SOURCES;SOURCES_19-03;SOURCES_20-11;LINKS;LINKS_19-03;LINKS_20-11;LABELS")
  set(flavours ${arg_FLAVOURS})
  if(NOT flavours)
    set(flavours none)
  endif()
  get_property(left_out GLOBAL PROPERTY ORVA_LEFT_OUT)
  set(filter "")
  if(left_out)
    list(JOIN left_out ":" filter)
    set(filter "-${filter}")
  endif()
  foreach(flavour IN LISTS flavours)
    if(flavour STREQUAL "none")
      set(single TRUE)
      set(flavour "")
      set(target ${name})
    else()
      set(target ${name}-${flavour})
    endif()
    add_executable(${target} ${arg_SOURCES} ${arg_SOURCES_${flavour}})
    target_link_libraries(${target} PRIVATE orva_warnings)
    # What the tests of every library share: orva_test/temp_dir.h.
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    if(NOT arg_NO_MAIN)
      target_link_libraries(${target} PRIVATE orva_gtest::gmock_main)
    endif()
    target_link_libraries(${target} PRIVATE orva_gtest::gmock orva_gtest::gtest)
    foreach(item IN LISTS arg_LINKS arg_LINKS_${flavour})
      _orva_resolve_link(${item} "${flavour}" resolved pc replaceable)
      if(resolved)
        target_link_libraries(${target} PRIVATE ${resolved})
      endif()
    endforeach()
    if(NOT single)
      _orva_flavour_number(${flavour} number)
      target_compile_definitions(${target} PRIVATE ORVA_TEST_FLAVOUR=${number})
    endif()
    # A test that starts another of our programs puts this command before it: the
    # emulator in a cross build (qemu-user cannot follow an exec), nothing on the host.
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    target_compile_definitions(${target} PRIVATE "ORVA_TEST_EMULATOR=\"${emulator}\"")
    set(labels ${arg_LABELS} ${flavour})
    if(NOT labels)
      set(labels unflavoured)
    endif()
    # The test program runs in its run's temporary folder (and in the emulator of a cross build).
    set(launcher ${ORVA_TEST_LAUNCHER} ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
    gtest_discover_tests(${target}
      TEST_FILTER "${filter}"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_PREFIX "${target}:"
      PROPERTIES LABELS "${labels}" TIMEOUT ${ORVA_TEST_TIMEOUT}
                 FIXTURES_REQUIRED orva_tmpdir)
  endforeach()
endfunction()

# orva_add_test(NAME <test> COMMAND <command> [<arg>...]): add_test for a test that runs in
# the run's own temporary folder, as those of orva_test do; the suite's last test finds it
# empty or fails, naming what was left. A program of the build is named $<TARGET_FILE:...>.
# Its label is "unflavoured", as that of every test that is not one flavour's.
function(orva_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "COMMAND")
  if(NOT arg_NAME OR NOT arg_COMMAND OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "usage: orva_add_test(NAME <test> COMMAND <command> [<arg>...])")
  endif()
  # Each word as it was given: an empty one (a compiler flag variable that is not set) too.
  set(words "")
  foreach(word IN LISTS ORVA_TEST_LAUNCHER arg_COMMAND)
    string(APPEND words " [==[${word}]==]")
  endforeach()
  cmake_language(EVAL CODE "add_test(NAME [==[${arg_NAME}]==] COMMAND ${words})")
  set_property(TEST ${arg_NAME} APPEND PROPERTY FIXTURES_REQUIRED orva_tmpdir)
  set_property(TEST ${arg_NAME} PROPERTY LABELS unflavoured)
endfunction()

function(orva_test_in_tmpdir)
  message(FATAL_ERROR "orva_test_in_tmpdir(${ARGN}): a test that runs in the run's own temporary folder "
                      "is added with orva_add_test(NAME <test> COMMAND ...), which starts it there")
endfunction()

# orva_benchmark(<area> SOURCES ... [LINKS ...])
# A Google Benchmark program benchmarks/<area>; its cases come in pairs <case>/ours and
# <case>/yardstick, and benchmarks/targets.txt says which ratio each pair must meet.
function(orva_benchmark area)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  set(target ${area}_bench)
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE orva_warnings benchmark::benchmark ${arg_LINKS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
endfunction()

# orva_fuzzer(<name> [FLAVOURS ...] SOURCES ... [LINKS ...])
# A libFuzzer target fuzzers/<name>_fuzz (with FLAVOURS, one per flavour:
# fuzzers/<name>-<flavour>_fuzz), built in the fuzz preset; a seed folder
# fuzz/corpus/<name>/ is used when present, by every flavour.
function(orva_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FLAVOURS;SOURCES;LINKS")
  set(flavours ${arg_FLAVOURS})
  if(NOT flavours)
    set(flavours none)
  endif()
  foreach(flavour IN LISTS flavours)
    if(flavour STREQUAL "none")
      set(flavour "")
      set(target ${name}_fuzz)
    else()
      set(target ${name}-${flavour}_fuzz)
    endif()
    add_executable(${target} ${arg_SOURCES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE orva_warnings)
    foreach(item IN LISTS arg_LINKS)
      _orva_resolve_link(${item} "${flavour}" resolved pc replaceable)
      if(resolved)
        target_link_libraries(${target} PRIVATE ${resolved})
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  endforeach()
endfunction()
