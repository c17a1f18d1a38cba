#pragma once
/// The names of a technology's private channels, drawn from one counter per technology, so
/// that names drawn at once by several acceptors and initiators are distinct.

#include <atomic>
#include <cstdint>
#include <string>

namespace tovo::kiv::ipc::qnxmp {

class Qnxmp_uuid {
 public:
  /// `base`_<process id>_`kind`_<counter>; the counter starts at 0 and wraps after
  /// 4294967295. No length check is made.
  std::string get_qnxmp_process_unique_id(std::string const& base, char const* kind);

 private:
  std::atomic<std::uint32_t> m_counter{0};
};

}  // namespace tovo::kiv::ipc::qnxmp
