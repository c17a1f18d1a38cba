#pragma once
#include "tovo/core/string_view.h"

namespace ara::core {
using StringView = tovo::core::BasicStringView<char>;
}  // namespace ara::core
