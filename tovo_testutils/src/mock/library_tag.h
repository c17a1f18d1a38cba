#pragma once
// The tag of this library's hooks. Every lookup asks for the next definition after this
// library: with the interposers in front of libc, the first definition would be their own.
// _FORTIFY_SOURCE is switched off in the interposing units, whose definitions must meet
// libc's plain declarations, not its checking wrappers.

#include "tovo/mock/detail/mock_hook.h"
#include "tovo/testutils/mock/library.h"

namespace tovo::testutils::mock {
struct Library {
  static constexpr tovo::mock::detail::Lookup lookup = tovo::mock::detail::Lookup::next;
};
}  // namespace tovo::testutils::mock
