#pragma once
/// What every error domain of the system does the same way, written once: looking a code
/// up in the domain's message table, and making the error code of an enumerator. A domain
/// then states only its facts (name, id, table and fallback text, exception class). For
/// the libraries' own domains; not an interface of applications.

#include <cstddef>
#include <cstdint>

#include "tovo/core/error_code.h"

namespace tovo::core::detail {

/// One row of a message table: a code value and its static text.
struct Message_row {
  std::int32_t value;
  char const* text;
};

/// The text of the first row of `rows` that holds `value`, else `fallback`. A table is
/// constant data: it needs no start-up, no lock, and stays readable until the process is
/// gone, static destructors included.
template <std::size_t N>
constexpr char const* message_of(Message_row const (&rows)[N], std::int32_t value, char const* fallback) noexcept {
  for (Message_row const& row : rows) {
    if (row.value == value) return row.text;
  }
  return fallback;
}

ORVA_FLAVOUR_NAMESPACE {
  /// The error code of enumerator `code` in `domain`, carrying `data`.
  template <class Errc>
  constexpr Error_code make_code(Errc code, ErrorDomain const& domain, ErrorDomain::SupportDataType data) noexcept {
    return {static_cast<ErrorDomain::CodeType>(code), domain, data};
  }
}  // ORVA_FLAVOUR_NAMESPACE

}  // namespace tovo::core::detail
