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

}  // namespace tovo::core::detail
