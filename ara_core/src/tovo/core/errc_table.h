#pragma once
// The code-to-text tables of the foundation's error enumerations: rows of a domain's
// message table, with the fallback text that all four share.

#include <cstddef>
#include <cstdint>

#include "tovo/core/detail/error_domain_parts.h"

namespace tovo::core::detail {

template <std::size_t N>
char const* errc_lookup(Message_row const (&rows)[N], std::int32_t value) noexcept {
  return message_of(rows, value, "Unknown error code type");
}

}  // namespace tovo::core::detail
