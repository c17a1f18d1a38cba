#pragma once
/// The stream handles in use, and the source of new ones.

#include <cstdint>
#include <mutex>

#include "ara/log/adaptive_mutex.h"
#include "tovo/core/flavour.h"

namespace ara::log {

/// The source of random stream handles; a test may point `LogStreamHelper` at its own.
class LogStreamHelperInterface {
 public:
  virtual std::uint32_t get_random_handle() = 0;

 protected:
  constexpr LogStreamHelperInterface() = default;
  ~LogStreamHelperInterface() = default;
};

/// random_r(), with a state per thread, seeded without a lock.
class LogStreamHelperImpl final : public LogStreamHelperInterface {
 public:
  constexpr LogStreamHelperImpl() = default;
  std::uint32_t get_random_handle() override;
};

extern LogStreamHelperInterface* LogStreamHelper;

ORVA_FLAVOUR_NAMESPACE {
  /// Serialises the finishing of messages by stream destructors, process-wide.
  Adaptive_mutex& stream_handle_mutex() noexcept;
  /// Takes the finish lock and the locks of the handle set, around a fork.
  void hold_stream_handles() noexcept;
  void release_stream_handles() noexcept;
}  // ORVA_FLAVOUR_NAMESPACE

}  // namespace ara::log
