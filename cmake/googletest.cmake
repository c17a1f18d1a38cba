# googletest keeps process-wide state, so every double and the test program must share
# one copy: a shared build of Debian's googletest sources, installed beside our libraries
# as orva::gtest, orva::gmock, orva::gtest_main and orva::gmock_main, in the component
# "testing" with the libraries built on it (the doubles and test utilities). A user who sets
# ORVA_GTEST_DIR to a GTest CMake package of their own gets that one instead.

include_guard(GLOBAL)
set(ORVA_GTEST_DIR "" CACHE PATH "A GTest CMake package of your own (leave empty to build Debian's sources)")
set(ORVA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "googletest sources")

if(ORVA_GTEST_DIR)
  find_package(GTest REQUIRED CONFIG PATHS ${ORVA_GTEST_DIR} NO_DEFAULT_PATH)
  foreach(lib gtest gmock gtest_main gmock_main)
    add_library(orva_gtest::${lib} ALIAS GTest::${lib})
  endforeach()
  return()
endif()

set(BUILD_SHARED_LIBS ON)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${ORVA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
unset(BUILD_SHARED_LIBS)
# Its version, for the .pc files, is a variable of its own folder.
get_directory_property(GOOGLETEST_VERSION DIRECTORY ${ORVA_GOOGLETEST_SOURCE} DEFINITION GOOGLETEST_VERSION)

set_property(GLOBAL APPEND PROPERTY ORVA_EXPORT_COMPONENTS testing)
set(requires_gtest "")
set(requires_gmock "orva-gtest")
set(requires_gtest_main "orva-gtest")
set(requires_gmock_main "orva-gmock")
foreach(lib gtest gmock gtest_main gmock_main)
  set_target_properties(${lib} PROPERTIES
    EXPORT_NAME ${lib} INSTALL_RPATH "$ORIGIN" CXX_CLANG_TIDY "" EXCLUDE_FROM_ALL OFF)
  target_compile_options(${lib} PRIVATE -w)
  add_library(orva_gtest::${lib} ALIAS ${lib})
  install(TARGETS ${lib} EXPORT orva-testing-targets COMPONENT testing
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set(requires ${requires_${lib}})
  configure_file(${ORVA_CMAKE_DIR}/gtest.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/orva-${lib}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/orva-${lib}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT testing)
endforeach()
# Their include paths are absolute source paths; the installed ones are ours.
foreach(lib gtest gmock)
  get_target_property(dirs ${lib} INTERFACE_INCLUDE_DIRECTORIES)
  set_target_properties(${lib} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "")
  target_include_directories(${lib} SYSTEM INTERFACE
    $<BUILD_INTERFACE:${dirs}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()
install(DIRECTORY ${ORVA_GOOGLETEST_SOURCE}/googletest/include/ ${ORVA_GOOGLETEST_SOURCE}/googlemock/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT testing)
