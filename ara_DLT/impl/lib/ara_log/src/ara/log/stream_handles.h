#pragma once
/// The stream handles in use, and the source of new ones.

#include <cstdint>
#include <mutex>

#include "ara/log/adaptive_mutex.h"

namespace ara::log {

/// The source of random stream handles; a test may point `LogStreamHelper` at its own.
class LogStreamHelperInterface {
 public:
  virtual std::uint32_t get_random_handle() = 0;

 protected:
  constexpr LogStreamHelperInterface() = default;
  ~LogStreamHelperInterface() = default;
};

/// random_r(), with a state per thread seeded from random().
class LogStreamHelperImpl final : public LogStreamHelperInterface {
 public:
  constexpr LogStreamHelperImpl() = default;
  std::uint32_t get_random_handle() override;
};

extern LogStreamHelperInterface* LogStreamHelper;

/// Serialises the finishing of messages by stream destructors, process-wide.
Adaptive_mutex& stream_handle_mutex() noexcept;

}  // namespace ara::log
