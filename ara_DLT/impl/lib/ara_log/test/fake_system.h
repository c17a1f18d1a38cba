#pragma once
/// A fixed clock and process id for the encoder and the file sink, installed when the test
/// program loads, before any message is made.

#include <cstdint>
#include <cstring>
#include <vector>

#include "ara/log/system_interface.h"

namespace ara::log::test {

class Fake_system final : public System_interface {
 public:
  static constexpr pid_t kPid = 0x01020304;

  int clock_gettime(int clockId, timespec* result) override {
    if (fail) return -1;
    *result = clockId == 0 ? timespec{1700000000, 123456789} : timespec{1, 500000000};
    return 0;
  }
  pid_t getpid() override { return kPid; }

  bool fail{false};
};

inline Fake_system& fake_system() {
  static Fake_system fake;
  return fake;
}

/// The context id word of up to four characters.
inline std::uint32_t context_word(char const* id) {
  std::uint32_t word = 0;
  std::memcpy(&word, id, std::min<std::size_t>(std::strlen(id), 4));
  return word;
}

/// Points the library at the fake when the test program loads.
struct Install_fake_system {
  Install_fake_system() { sys = &fake_system(); }
};
inline Install_fake_system const install_fake_system;

using Bytes = std::vector<std::uint8_t>;

}  // namespace ara::log::test
