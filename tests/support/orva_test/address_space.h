#pragma once
/// Limits the address space of the process to what it uses now and a little more, so that
/// an allocation beyond that fails; the limit is lifted again when the object goes.

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace orva_test {

class Address_space_limit {
 public:
  explicit Address_space_limit(std::size_t headroom) {
    std::size_t pages = 0;
    std::ifstream{"/proc/self/statm"} >> pages;
    ::getrlimit(RLIMIT_AS, &saved_);
    rlimit tight = saved_;
    tight.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + headroom;
    set_ = pages > 0 && ::setrlimit(RLIMIT_AS, &tight) == 0;
  }
  ~Address_space_limit() {
    if (set_) ::setrlimit(RLIMIT_AS, &saved_);
  }
  Address_space_limit(Address_space_limit const&) = delete;
  Address_space_limit& operator=(Address_space_limit const&) = delete;

  /// Whether the limit holds.
  bool set() const noexcept { return set_; }

 private:
  rlimit saved_{};
  bool set_{false};
};

}  // namespace orva_test
