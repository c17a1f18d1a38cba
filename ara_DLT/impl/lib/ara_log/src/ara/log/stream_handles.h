#pragma once
/// The stream handles in use, and the source of new ones.

#include <cstdint>
#include <mutex>

namespace ara::log {

/// The source of random stream handles; a test may point `LogStreamHelper` at its own.
class LogStreamHelperInterface {
 public:
  virtual std::uint32_t get_random_handle() = 0;

 protected:
  constexpr LogStreamHelperInterface() = default;
  ~LogStreamHelperInterface() = default;
};

/// POSIX random().
class LogStreamHelperImpl final : public LogStreamHelperInterface {
 public:
  constexpr LogStreamHelperImpl() = default;
  std::uint32_t get_random_handle() override;
};

extern LogStreamHelperInterface* LogStreamHelper;

/// Guards the live handles and serialises the finishing of messages by destructors.
std::mutex& stream_handle_mutex() noexcept;

}  // namespace ara::log
