#pragma once
/// How a stream opens its message and hands arguments to the sinks; shared by the sources
/// of LogStream.

#include "ara/log/log_manager.h"
#include "ara/log/log_stream.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  inline OutputAdapter& adapter() noexcept { return LogManager::GetInstance().GetOutputAdapter(); }

  template <class Start>
  void LogStream::Open(bool wanted, Start&& start) noexcept {
    if (!wanted) return;
    GenerateStreamHandle();
    active = handle != 0 && start();
  }

  /// The hand-over itself, out of line, so that an inactive stream's operator is a test and
  /// a return; the arguments travel by value, in registers.
  template <class Op, class... Args>
  [[gnu::noinline]] void append(std::uint32_t handle, Op op, Args... args) noexcept {
    (adapter().*op)(handle, args...);
  }

  /// Only a message that is open, on a context that was registered when the stream was
  /// made, takes arguments; a Flush does not ask the context again.
  template <class Op, class... Args>
  void LogStream::Pass(Op op, Args const&... args) const noexcept {
    if (active && registered) append(handle, op, args...);
  }

  template <class Op, class... Args>
  LogStream& LogStream::Forward(Op op, Args const&... args) noexcept {
    if (active && registered) {
      Pass(op, args...);
      MarkArgument();
    }
    return *this;
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
