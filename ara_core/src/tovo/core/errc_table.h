#pragma once
// A code-to-text table: constant rows, searched in order, the first row of a value
// winning. Being constant data it needs no start-up, survives until the process is gone
// and can be read from any thread, static destructors included.

#include <cstddef>
#include <cstdint>

namespace tovo::core::detail {

struct Errc_row {
  std::int32_t value;
  char const* text;
};

template <std::size_t N>
char const* errc_lookup(Errc_row const (&rows)[N], std::int32_t value) noexcept {
  for (Errc_row const& row : rows) {
    if (row.value == value) return row.text;
  }
  return "Unknown error code type";
}

}  // namespace tovo::core::detail
