/*
 * Gives the texts for the numeric codes of the 20-11 core domain: a constexpr table of three rows,
 * searched by the shared lookup.
 */
#include "tovo/core/errc_table.h"
#include "tovo/core/errc_util.h"

namespace tovo::core::core_errc_util {
namespace {
constexpr detail::Message_row rows[] = {
    {22, "an invalid argument was passed to a function"},
    {137, "given string is not a valid model element shortname"},
    {138, "missing or invalid path to model element"},
};
}  // namespace

char const* errc_to_string(std::int32_t const& value) noexcept { return detail::errc_lookup(rows, value); }
}  // namespace tovo::core::core_errc_util
