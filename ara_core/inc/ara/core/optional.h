/*
 * Names the base library's optional ara::core::Optional; both are one type.
 */
#pragma once
#include "tovo/core/optional.h"

namespace ara::core {
template <class T>
using Optional = tovo::core::optional<T>;
}  // namespace ara::core
