/*
 * Names the base library's future ara::core::Future, with ErrorCode as default error.
 */
#pragma once
#include "ara/core/error_code.h"
#include "tovo/core/future.h"

namespace ara::core {
template <class T, class E = ErrorCode>
using Future = tovo::core::Future<T, E>;
}  // namespace ara::core
