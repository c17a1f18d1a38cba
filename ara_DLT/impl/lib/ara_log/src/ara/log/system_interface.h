#pragma once
/// The clock and process-id seam of the DLT encoder and the file sink. A test may point
/// `sys` at its own implementation before logging starts; it is read without a lock.

#include <sys/types.h>
#include <ctime>

namespace ara::log {

class System_interface {
 public:
  /// As the operating system's clock_gettime: 0 on success.
  virtual int clock_gettime(int clockId, timespec* result) = 0;
  virtual pid_t getpid() = 0;

 protected:
  constexpr System_interface() = default;
  ~System_interface() = default;
};

/// The operating system's calls.
class System final : public System_interface {
 public:
  constexpr System() = default;
  int clock_gettime(int clockId, timespec* result) override;
  pid_t getpid() override;
};

extern System_interface* sys;

}  // namespace ara::log
