#pragma once
// The validation of instance specifiers, shared by both flavours.

#include "ara/core/string_view.h"

namespace ara::core::detail {

enum class Specifier_check { valid, bad_path, bad_shortname };

Specifier_check check_instance_specifier(StringView text) noexcept;

}  // namespace ara::core::detail
