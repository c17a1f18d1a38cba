#pragma once
// Helpers shared by the core tests.

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace orva_test {

/// Reads the object representation of `value` at `offset` as a T, to pin layouts.
template <class T, class Object>
T read_at(Object const& value, std::size_t offset) {
  static_assert(std::is_trivially_copyable_v<T>);
  T out;
  std::memcpy(&out, reinterpret_cast<unsigned char const*>(&value) + offset, sizeof(T));
  return out;
}

}  // namespace orva_test
