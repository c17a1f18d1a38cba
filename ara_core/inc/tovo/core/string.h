#pragma once
/// The owning text type of the core library: std::basic_string's layout and behaviour,
/// so that it converts to and from std::string freely.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "tovo/core/string_view.h"

namespace tovo::core {

template <class CharT, class Traits = std::char_traits<CharT>, class Alloc = std::allocator<CharT>>
class BasicString : public std::basic_string<CharT, Traits, Alloc> {
  using Base = std::basic_string<CharT, Traits, Alloc>;

 public:
  using Base::Base;
  using Base::operator=;

  BasicString() = default;
  BasicString(Base const& s) : Base{s} {}
  BasicString(Base&& s) noexcept : Base{std::move(s)} {}
  explicit BasicString(BasicStringView<CharT, Traits> view) : Base{view.data(), view.size()} {}

  operator BasicStringView<CharT, Traits>() const noexcept { return {this->data(), this->size()}; }
};

/// Takes over the left string's buffer and appends `text`; throws std::length_error
/// "basic_string::append" when the result would exceed the largest length.
template <class CharT, class Traits, class Alloc>
BasicString<CharT, Traits, Alloc> operator+(BasicString<CharT, Traits, Alloc>&& lhs, CharT const* text) {
  lhs.append(text);
  return std::move(lhs);
}

}  // namespace tovo::core

namespace ara::core {
/// Exchanges the contents of two strings in constant time.
template <class CharT, class Traits, class Alloc>
void swap(tovo::core::BasicString<CharT, Traits, Alloc>& a, tovo::core::BasicString<CharT, Traits, Alloc>& b) noexcept {
  a.swap(b);
}
}  // namespace ara::core

/// Hashes a string as std::hash of the standard view does (and so as its BasicStringView).
template <class CharT, class Traits, class Alloc>
struct std::hash<tovo::core::BasicString<CharT, Traits, Alloc>> : std::hash<std::basic_string_view<CharT, Traits>> {};
