#pragma once
/// The one-byte element of raw byte spans.

#include <cstddef>

namespace tovo::core {
using Byte = std::byte;
}  // namespace tovo::core
