# Header-only libraries from Debian. Their headers live in /usr/include, which a cross
# build must not search as a whole, so each gets a folder that holds only its own headers.
include_guard(GLOBAL)

function(_orva_header_only name header_path)
  set(dir ${CMAKE_BINARY_DIR}/third_party/${name})
  get_filename_component(leaf ${header_path} NAME)
  if(NOT EXISTS ${header_path})
    message(FATAL_ERROR "${header_path} is missing: run scripts/deps.sh build test")
  endif()
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${header_path} ${dir}/${leaf} SYMBOLIC)
  add_library(orva_${name} INTERFACE)
  target_include_directories(orva_${name} SYSTEM INTERFACE $<BUILD_INTERFACE:${dir}>)
endfunction()

# A test's package that is missing stops the configuration, naming it: no test is left
# out without a word.
function(orva_test_package what package)
  message(FATAL_ERROR "${what} is missing, which the tests need: run scripts/deps.sh test "
                      "(Debian package ${package}), or configure with -DORVA_TESTS=OFF")
endfunction()

_orva_header_only(nlohmann_json /usr/include/nlohmann)
if(EXISTS /usr/include/asio.hpp)
  _orva_header_only(asio_dir /usr/include/asio)
  file(CREATE_LINK /usr/include/asio.hpp ${CMAKE_BINARY_DIR}/third_party/asio_dir/asio.hpp SYMBOLIC)
elseif(ORVA_TESTS)
  orva_test_package(/usr/include/asio.hpp libasio-dev)
endif()
# The reader that the logging tests check their DLT files with: the one on the PATH.
find_program(ORVA_DLT_CONVERT dlt-convert NO_CMAKE_SYSTEM_PATH)
if(ORVA_TESTS AND NOT ORVA_DLT_CONVERT)
  orva_test_package(dlt-convert dlt-tools)
endif()
