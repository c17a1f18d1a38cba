/*
 * Sets, reads and builds thread names that fit max_thread_name_length, which includes the
 * terminating null.
 */
#include "tovo/kiv/ipc/common/thread_name.h"

#include <pthread.h>

#include <array>

#include "tovo/core/expects.h"

namespace tovo::kiv::ipc::common {

void set_thread_name(std::thread& thread, std::string const& name) {
  ORVA_EXPECTS(name.size() < max_thread_name_length);
  // Naming another thread goes through /proc; without it the thread runs unnamed.
  static_cast<void>(::pthread_setname_np(thread.native_handle(), name.c_str()));
}

std::string get_thread_name(std::thread& thread) {
  std::array<char, max_thread_name_length> name{};
  // A name that cannot be read comes back as an empty string.
  if (::pthread_getname_np(thread.native_handle(), name.data(), name.size()) != 0) return {};
  return std::string{name.data()};
}

std::vector<std::string> create_thread_names(std::string const& base, std::size_t count) {
  // Leaves room for two digits and the terminator: with the longest base, indexes 0 to 99 fit and
  // 100 fails the check in the loop.
  ORVA_EXPECTS(base.size() <= max_thread_name_length - 3);
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    names.push_back(base + std::to_string(i));
    ORVA_EXPECTS(names.back().size() < max_thread_name_length);
  }
  return names;
}

}  // namespace tovo::kiv::ipc::common
