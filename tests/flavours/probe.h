#pragma once
// What a library built for one flavour sees of the core when both flavours share a process.

#include <cstddef>
#include <cstdint>

struct Flavour_probe {
  std::size_t error_code_size;
  bool initialized;
  char const* initialize_library;  // the file that defines the initialize this caller reached
  std::int32_t invalid_specifier_code;
  std::int64_t invalid_specifier_index;
};

extern "C" Flavour_probe probe_19_03();
extern "C" Flavour_probe probe_20_11();
