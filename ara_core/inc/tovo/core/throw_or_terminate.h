#pragma once
/// Throws an exception made from the arguments; in a build without exceptions, ends the
/// process instead.

#include <exception>
#include <utility>

namespace tovo::core {

template <class Exception, class... Args>
[[noreturn]] void throw_or_terminate(Args&&... args) {
#if defined(__cpp_exceptions)
  throw Exception(std::forward<Args>(args)...);
#else
  (static_cast<void>(args), ...);
  std::terminate();
#endif
}

}  // namespace tovo::core
