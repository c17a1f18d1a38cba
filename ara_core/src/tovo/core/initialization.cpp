/*
 * Both functions do no work and return a value-initialised Result.
 */
#include "tovo/core/initialization.h"

namespace tovo::core {
Result<void> initialize() noexcept { return {}; }
Result<void> deinitialize() noexcept { return {}; }
}  // namespace tovo::core
