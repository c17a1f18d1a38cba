#pragma once
/// The temporary directory of the logging tests, and a reader of whole files.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orva_test/temp_dir.h"

namespace ara::log::test {

using orva_test::Temp_dir;

inline std::vector<std::uint8_t> read_bytes(std::string const& path) {
  std::ifstream in{path, std::ios::binary};
  return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

}  // namespace ara::log::test
