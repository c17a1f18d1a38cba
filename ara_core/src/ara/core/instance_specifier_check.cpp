/*
 * Validates an instance specifier: short names separated by single slashes, with one optional
 * leading slash. Path faults are looked for first, so "1a//b" is bad_path although its first name
 * is bad too.
 */
#include "ara/core/instance_specifier_check.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace ara::core::detail {
namespace {

constexpr std::size_t max_shortname_length = 128;

constexpr bool is_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

/// The part of `text` from `pos` on, at most `count` characters; empty past the end, so
/// that the validation never throws.
StringView part(StringView text, std::size_t pos, std::size_t count = StringView::npos) noexcept {
  try {
    return text.substr(pos, count);
  } catch (std::out_of_range const&) {
    return {};
  }
}

bool is_shortname(StringView name) noexcept {
  // A name of 128 characters passes and one of 129 fails. The empty test must precede front(),
  // which needs a character.
  if (name.size() > max_shortname_length || name.empty() || !is_letter(name.front())) return false;
  StringView const rest = part(name, 1);
  return std::all_of(rest.begin(), rest.end(), [](char c) { return is_letter(c) || is_digit(c) || c == '_'; });
}

}  // namespace

Specifier_check check_instance_specifier(StringView text) noexcept {
  if (text.empty() || text.back() == '/' || text.find("//") != StringView::npos) return Specifier_check::bad_path;
  if (text.front() == '/') text = part(text, 1);
  while (true) {
    std::size_t const slash = text.find('/');
    // Without a further slash the count is npos, so the last name is the whole rest.
    if (!is_shortname(part(text, 0, slash))) return Specifier_check::bad_shortname;
    if (slash == StringView::npos) return Specifier_check::valid;
    // For "/a/b1" the loop checks "a", then "b1".
    text = part(text, slash + 1);
  }
}

}  // namespace ara::core::detail
