/*
 * Names the base library's result ara::core::Result, with ErrorCode as default error.
 */
#pragma once
#include "ara/core/error_code.h"
#include "tovo/core/result.h"

namespace ara::core {
template <class T, class E = ErrorCode>
using Result = tovo::core::Result<T, E>;
}  // namespace ara::core
