#pragma once
/// The temporary directory of the logging tests, and readers of whole files.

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

/// The records of a DLT file; false when one is cut or malformed.
inline bool read_records(std::string const& path, std::vector<std::vector<std::uint8_t>>& records) {
  auto const bytes = read_bytes(path);
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 20 || bytes[at] != 'D' || bytes[at + 1] != 'L' || bytes[at + 2] != 'T' ||
        bytes[at + 3] != 1) {
      return false;
    }
    std::size_t const length = static_cast<std::size_t>(bytes[at + 18] << 8 | bytes[at + 19]);
    if (length < 16 || at + 16 + length > bytes.size()) return false;
    records.emplace_back(bytes.begin() + static_cast<long>(at + 16),
                         bytes.begin() + static_cast<long>(at + 16 + length));
    at += 16 + length;
  }
  return true;
}

}  // namespace ara::log::test
