#pragma once
/// The start-up and shut-down hooks behind ara::core::Initialize and Deinitialize. Both
/// always succeed and do no other work. Each flavour's base library has its own pair, and
/// every caller reaches the one of its own flavour.

#include "tovo/core/result.h"

namespace tovo::core {
Result<void> initialize() noexcept;
Result<void> deinitialize() noexcept;
}  // namespace tovo::core
