/*
 * Turns a future error number into its text by searching a four-row table; a number without a row
 * gets the shared fallback text.
 */
#include "tovo/core/errc_table.h"
#include "tovo/core/errc_util.h"

namespace tovo::core::future_errc_util {
namespace {
constexpr detail::Message_row rows[] = {
    {101, "future_errc::broken_promise"},
    {102, "future_errc::future_already_retrieved"},
    {103, "promise_already_satisfied"},
    {104, "future_errc::no_state"},
};
}  // namespace

char const* errc_to_string(std::int32_t const& value) noexcept { return detail::errc_lookup(rows, value); }
}  // namespace tovo::core::future_errc_util
