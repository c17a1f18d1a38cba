#pragma once
#include "tovo/core/error_code.h"

namespace ara::core {
using ErrorDomain = tovo::core::ErrorDomain;
}  // namespace ara::core
