/*
 * Gives a value's text, or an empty string when it holds a string that is not UTF-8; other
 * exceptions pass through.
 */
#include <string>

#include "json_access.h"
#include "tovo/kiv/configuration/detail/json_text.h"

namespace tovo::kiv::configuration::detail {

std::string dump(json const& v, int indent, char indent_char, bool ensure_ascii) {
  try {
    return write_text(v, indent, indent_char, ensure_ascii, json::error_handler_t::strict);
  } catch (json::type_error const&) {
    return {};
  }
}

}  // namespace tovo::kiv::configuration::detail
