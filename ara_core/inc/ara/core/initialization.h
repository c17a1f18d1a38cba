#pragma once
/// Start-up and shut-down of the core library. Both always succeed and do no other work.

#include "ara/core/result.h"

namespace ara::core {
Result<void> Initialize() noexcept;
Result<void> Deinitialize() noexcept;
}  // namespace ara::core
