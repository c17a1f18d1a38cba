#pragma once
/// The parameter type of a copy or move operation that a value template offers only when
/// its elements allow it: `source_if<allowed, Self>` is `Self` then, and otherwise a type
/// that no caller can make, so that the operation is not a copy or move operation and the
/// type traits report what the elements allow. Not even `{}` converts to it, so `x = {}`
/// stays unambiguous.

#include <type_traits>

namespace tovo::core::detail {

class Unusable {
  struct Tag {};
  explicit Unusable(Tag) {}
};

template <bool Allowed, class Self>
using source_if = std::conditional_t<Allowed, Self, Unusable>;

/// An empty base for a template whose copy and move constructors may all take `Unusable`:
/// then none of them is declared, and without this base the compiler would declare a
/// copy that copies the object's bytes.
template <bool Deleted>
struct Uncopyable_if {};
template <>
struct Uncopyable_if<true> {
  Uncopyable_if() = default;
  Uncopyable_if(Uncopyable_if const&) = delete;
  Uncopyable_if& operator=(Uncopyable_if const&) = delete;
  ~Uncopyable_if() = default;
};

}  // namespace tovo::core::detail
