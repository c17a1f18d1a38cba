#pragma once
/// How a stream hands one argument to the sinks; shared by the sources of LogStream.

#include "ara/log/log_manager.h"
#include "ara/log/log_stream.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  inline OutputAdapter& adapter() noexcept { return LogManager::GetInstance().GetOutputAdapter(); }

  template <class Op, class... Args>
  LogStream& LogStream::Forward(Op op, Args const&... args) noexcept {
    if (active) {
      (adapter().*op)(handle, args...);
      MarkArgument();
    }
    return *this;
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
