/*
 * Gives the text for the numeric codes of the instance specifier domain, through a one-row table
 * and the shared lookup.
 */
#include "tovo/core/errc_table.h"
#include "tovo/core/errc_util.h"

namespace tovo::core::instance_specifier_errc_util {
namespace {
constexpr detail::Message_row rows[] = {
    {1, "InstanceSpecifierErrc::invalid_specifier"},
};
}  // namespace

char const* errc_to_string(std::int32_t const& value) noexcept { return detail::errc_lookup(rows, value); }
}  // namespace tovo::core::instance_specifier_errc_util
