#pragma once
/// A non-owning view of characters: the length, then a pointer to the first character,
/// not necessarily NUL-terminated. It is the standard view with one difference: `substr`
/// past the end throws std::out_of_range "Position out of range".

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tovo/core/throw_or_terminate.h"

namespace tovo::core {

template <class CharT, class Traits = std::char_traits<CharT>>
class BasicStringView : public std::basic_string_view<CharT, Traits> {
  using Base = std::basic_string_view<CharT, Traits>;

 public:
  using Base::Base;
  using Base::npos;
  using typename Base::size_type;

  constexpr BasicStringView() noexcept = default;
  constexpr BasicStringView(Base view) noexcept : Base{view} {}
  template <class Alloc>
  BasicStringView(std::basic_string<CharT, Traits, Alloc> const& s) noexcept : Base{s.data(), s.size()} {}

  constexpr BasicStringView substr(size_type pos = 0, size_type count = npos) const {
    if (pos > this->size()) {
      throw_or_terminate<std::out_of_range>("Position out of range");
    }
    return BasicStringView{this->data() + pos, std::min(count, this->size() - pos)};
  }
};

static_assert(sizeof(BasicStringView<char>) == 16, "a view is a length and a pointer");

}  // namespace tovo::core

/// Hashes a view as std::hash of the standard view does, so that equal texts hash alike
/// whichever of the text types holds them.
template <class CharT, class Traits>
struct std::hash<tovo::core::BasicStringView<CharT, Traits>> : std::hash<std::basic_string_view<CharT, Traits>> {};
