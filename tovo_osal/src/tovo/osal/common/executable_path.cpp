#include <string>

#include "tovo/osal/common.h"
#include "tovo/osal/posix.h"

namespace tovo::osal::common {

namespace {
constexpr std::size_t first_buffer_size = 256;
constexpr std::size_t largest_buffer_size = 1 << 16;
}  // namespace

// A read that fills the buffer may have been cut, so it is repeated with a buffer twice
// as large until the path fits.
std::string get_executable_path() {
  for (std::string buffer(first_buffer_size, '\0'); buffer.size() <= largest_buffer_size;
       buffer.assign(buffer.size() * 2, '\0')) {
    long const n = posix::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
  }
  return {};
}

}  // namespace tovo::osal::common
