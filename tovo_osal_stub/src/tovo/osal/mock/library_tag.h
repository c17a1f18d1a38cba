#pragma once
// The tag of this library's hooks. Sanitizer runtimes intercept some of the mocked names
// and a thread started past their interceptors crashes, so sanitizer builds resolve the
// real calls from the process's first definition, which is the interceptor.

#include "tovo/mock/detail/mock_hook.h"
#include "tovo/osal/mock/library.h"

namespace tovo::osal::mock {
struct Library {
#if defined(ORVA_SANITIZER) && ORVA_SANITIZER
  static constexpr tovo::mock::detail::Lookup lookup = tovo::mock::detail::Lookup::first;
#else
  static constexpr tovo::mock::detail::Lookup lookup = tovo::mock::detail::Lookup::next;
#endif
};
}  // namespace tovo::osal::mock
