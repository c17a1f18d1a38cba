#pragma once
/// Broken preconditions: ORVA_EXPECTS(condition) stops the process with the condition's
/// text, its file and its line, in optimised builds too. It marks programming errors only;
/// failures that a caller can cause with valid use are reported as values.

#include <cstdio>
#include <cstdlib>

namespace tovo::core::detail {
[[noreturn]] inline void precondition_failed(char const* condition, char const* file, int line) noexcept {
  std::fprintf(stderr, "%s:%d: precondition failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}
}  // namespace tovo::core::detail

#define ORVA_EXPECTS(condition) \
  ((condition) ? static_cast<void>(0) : ::tovo::core::detail::precondition_failed(#condition, __FILE__, __LINE__))
