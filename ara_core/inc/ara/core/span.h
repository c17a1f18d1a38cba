/*
 * Brings the base library's span, byte type and helpers into ara::core, with dynamic extent as
 * default.
 */
#pragma once
#include "tovo/core/byte.h"
#include "tovo/core/span.h"

namespace ara::core {
using Byte = tovo::core::Byte;
using tovo::core::as_bytes;
using tovo::core::dynamic_extent;
template <class T, auto Extent = dynamic_extent>
using Span = tovo::core::Span<T, Extent>;
}  // namespace ara::core
