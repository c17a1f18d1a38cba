#include "ara/core/instance_specifier_check.h"

#include <cstddef>

namespace ara::core::detail {
namespace {

constexpr std::size_t max_shortname_length = 128;

constexpr bool is_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

bool is_shortname(StringView name) noexcept {
  if (name.size() > max_shortname_length || name.empty() || !is_letter(name.front())) return false;
  for (char c : name.substr(1)) {
    if (!is_letter(c) && !is_digit(c) && c != '_') return false;
  }
  return true;
}

}  // namespace

Specifier_check check_instance_specifier(StringView text) noexcept {
  if (text.empty() || text.back() == '/' || text.find("//") != StringView::npos) return Specifier_check::bad_path;
  if (text.front() == '/') text = text.substr(1);
  while (true) {
    std::size_t const slash = text.find('/');
    if (!is_shortname(text.substr(0, slash))) return Specifier_check::bad_shortname;
    if (slash == StringView::npos) return Specifier_check::valid;
    text = text.substr(slash + 1);
  }
}

}  // namespace ara::core::detail
