#pragma once
#include "ara/core/error_domain.h"
#include "tovo/core/error_code.h"

namespace ara::core {
using ErrorCode = tovo::core::Error_code;
}  // namespace ara::core
