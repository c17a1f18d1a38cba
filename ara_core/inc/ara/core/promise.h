/*
 * Names the base library's promise ara::core::Promise, with ErrorCode as default error.
 */
#pragma once
#include "ara/core/future.h"
#include "tovo/core/promise.h"

namespace ara::core {
template <class T, class E = ErrorCode>
using Promise = tovo::core::Promise<T, E>;
}  // namespace ara::core
