#pragma once
/// The names of the private channels. Every source of a process draws from one counter, so
/// that names are distinct in the process, however many technologies (of either flavour's
/// library) draw them at once.

#include <atomic>
#include <cstdint>
#include <string>

namespace tovo::kiv::ipc::qnxmp {

class Qnxmp_uuid {
 public:
  /// `base`_<process id>_`kind`_<counter>; the counter starts at 0 with the process and
  /// wraps after 4294967295. No length check is made. Safe from any thread.
  std::string get_qnxmp_process_unique_id(std::string const& base, char const* kind);

 private:
  // An inline variable: the dynamic linker makes one object of the copies in both libraries.
  static inline std::atomic<std::uint32_t> s_counter{0};
};

}  // namespace tovo::kiv::ipc::qnxmp
