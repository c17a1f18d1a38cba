/*
 * Forwards the public start-up and shutdown calls, handing their results back unchanged.
 */
#include "ara/core/initialization.h"

#include "tovo/core/initialization.h"

namespace ara::core {
Result<void> Initialize() noexcept { return tovo::core::initialize(); }
Result<void> Deinitialize() noexcept { return tovo::core::deinitialize(); }
}  // namespace ara::core
