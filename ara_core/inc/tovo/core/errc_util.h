#pragma once
/// Code-to-text lookups of the foundation's error enumerations, exported by the base
/// libraries and the ara::core libraries of both flavours with equal rows. Each returns
/// the static text of a value, or "Unknown error code type". Never throws or allocates;
/// callable from any thread, also during start-up and exit.

#include <cstdint>

namespace tovo::core {
namespace future_errc_util {
char const* errc_to_string(std::int32_t const& value) noexcept;
}
namespace core_errc_util {  // 20-11 libraries
char const* errc_to_string(std::int32_t const& value) noexcept;
}
namespace posix_errc_util {  // 19-03 libraries
char const* errc_to_string(std::int32_t const& value) noexcept;
}
namespace instance_specifier_errc_util {  // 19-03 libraries
char const* errc_to_string(std::int32_t const& value) noexcept;
}
}  // namespace tovo::core
