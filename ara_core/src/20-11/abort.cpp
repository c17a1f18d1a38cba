#include "ara/core/abort.h"

#include <cstdlib>
#include <mutex>

namespace ara::core {
namespace {

/// The installed handler, created on first use and never destroyed, so that an abort
/// during exit still finds it.
class AbortHandlerHelper {
 public:
  static AbortHandlerHelper& instance() noexcept {
    static auto* helper = new AbortHandlerHelper;  // lives until exit
    return *helper;
  }
  AbortHandler exchange(AbortHandler handler) noexcept {
    std::lock_guard<std::mutex> lock{mutex_};
    AbortHandler previous = handler_;
    handler_ = handler;
    return previous;
  }
  AbortHandler get() noexcept {
    std::lock_guard<std::mutex> lock{mutex_};
    return handler_;
  }

 private:
  std::mutex mutex_;
  AbortHandler handler_{nullptr};
};

}  // namespace

AbortHandler SetAbortHandler(AbortHandler handler) noexcept { return AbortHandlerHelper::instance().exchange(handler); }

void abort_helper() noexcept {
  if (AbortHandler handler = AbortHandlerHelper::instance().get()) handler();
}

void Abort(char const* /*text*/) noexcept {
  abort_helper();
  std::abort();
}

}  // namespace ara::core
