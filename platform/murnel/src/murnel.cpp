#include "murnel/murnel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <unordered_map>

namespace murnel {
namespace {

/// The relay's state. It is never destroyed, so that calls made while the process exits
/// find it intact; the socket is closed by exit().
struct Relay {
  std::shared_mutex mutex;
  std::unordered_map<unsigned int, unsigned char> levels;
  std::atomic<int> socket{-1};
  sockaddr_storage target{};
  socklen_t target_length{0};
  std::size_t max_datagram{0};
  std::atomic<bool> remote{true};
  std::atomic<std::size_t> dropped{0};
  /// Why a target was chosen but no socket could be made for it (0: nothing failed).
  std::atomic<int> socket_error{0};
};

/// The largest UDP payload over IPv4: 65535 less the IPv4 and UDP headers.
constexpr std::size_t max_udp_datagram = 65507;
/// A DLT message's length is 16 bits, and a Unix datagram socket takes that whole.
constexpr std::size_t max_unix_datagram = 65535;

Relay& relay() {
  alignas(Relay) static unsigned char storage[sizeof(Relay)];
  static Relay* const instance = new (storage) Relay;
  return *instance;
}

bool parse_udp_address(char const* text, sockaddr_in& out) {
  std::string const value{text};
  auto const colon = value.rfind(':');
  if (colon == std::string::npos) return false;
  std::string const host = value.substr(0, colon);
  char* end = nullptr;
  long const port = std::strtol(value.c_str() + colon + 1, &end, 10);
  if (end == value.c_str() + colon + 1 || *end != '\0' || port <= 0 || port > 65535) return false;
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<std::uint16_t>(port));
  return inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1;
}

bool parse_unix_address(char const* text, sockaddr_un& out) {
  std::size_t const length = std::strlen(text);
  if (length == 0 || length >= sizeof out.sun_path) return false;
  out.sun_family = AF_UNIX;
  std::memcpy(out.sun_path, text, length + 1);
  return true;
}

/// Chooses the target from the environment; false when no usable one is given.
bool choose_target(Relay& r, int& family) {
  if (char const* path = std::getenv("MURNEL_UNIX_ADDRESS")) {
    sockaddr_un address{};
    if (!parse_unix_address(path, address)) return false;
    std::memcpy(&r.target, &address, sizeof address);
    r.target_length = sizeof address;
    r.max_datagram = max_unix_datagram;
    family = AF_UNIX;
    return true;
  }
  if (char const* text = std::getenv("MURNEL_UDP_ADDRESS")) {
    sockaddr_in address{};
    if (!parse_udp_address(text, address)) return false;
    std::memcpy(&r.target, &address, sizeof address);
    r.target_length = sizeof address;
    r.max_datagram = max_udp_datagram;
    family = AF_INET;
    return true;
  }
  return false;
}

/// One line to standard error, in one call, without the stream library (it may be gone at
/// exit) and without memory of its own (it runs from exit handlers and destructors).
[[gnu::format(printf, 1, 2)]] void report(char const* format, ...) noexcept {
  char text[256];
  std::va_list args;
  va_start(args, format);
  int const n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n <= 0) return;
  ssize_t const ignored = ::write(STDERR_FILENO, text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
  static_cast<void>(ignored);
}

void count_drop(Relay& r, std::size_t size, int error) noexcept {
  if (r.dropped.fetch_add(1) == 0) {
    report("murnel: a message of %zu bytes could not be sent and was dropped (%s); later drops are counted\n", size,
           error == EMSGSIZE ? "larger than one datagram" : std::strerror(error));
  }
}

}  // namespace

void set_app_identifier(std::string const& /*appId*/) {}

void init() {
  auto& r = relay();
  std::unique_lock<std::shared_mutex> lock{r.mutex};
  if (r.socket.load() >= 0) return;
  r.dropped.store(0);
  int family = AF_UNSPEC;
  if (!choose_target(r, family)) return;
  int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd >= 0 && fd <= STDERR_FILENO) {
    // Never standard input, output or error: a line printed there would become a datagram.
    int const moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int const error = errno;
    ::close(fd);
    fd = moved;
    errno = error;
  }
  r.socket_error.store(fd < 0 ? errno : 0);
  r.socket.store(fd);
}

bool register_app(char const* /*appId*/, char const* /*description*/) { return true; }

bool register_context(unsigned int contextId, char const* /*idText*/, char const* /*description*/,
                      unsigned char level) {
  auto& r = relay();
  std::unique_lock<std::shared_mutex> lock{r.mutex};
  try {
    r.levels[contextId] = level;
  } catch (std::bad_alloc const&) {
    return false;
  }
  return true;
}

void unregister_context(unsigned int contextId) {
  auto& r = relay();
  std::unique_lock<std::shared_mutex> lock{r.mutex};
  r.levels.erase(contextId);
}

bool is_log_level_enabled(unsigned int contextId, unsigned char level) {
  auto& r = relay();
  std::shared_lock<std::shared_mutex> lock{r.mutex};
  auto it = r.levels.find(contextId);
  return level != 0 && it != r.levels.end() && it->second >= level;
}

bool log_encoded_message(std::vector<unsigned char> const& message, unsigned short const& length) {
  auto& r = relay();
  std::shared_lock<std::shared_mutex> lock{r.mutex};
  int const fd = r.socket.load();
  if (!r.remote.load()) return false;
  auto const size = std::min<std::size_t>(length, message.size());
  if (fd < 0) {
    if (int const error = r.socket_error.load(); error != 0) count_drop(r, size, error);
    return false;
  }
  if (size > r.max_datagram) {
    count_drop(r, size, EMSGSIZE);
    return false;
  }
  if (::sendto(fd, message.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr const*>(&r.target),
               r.target_length) != static_cast<ssize_t>(size)) {
    count_drop(r, size, errno);
    return false;
  }
  return true;
}

void disable_remote() { relay().remote.store(false); }

void unregister_app() {
  auto& r = relay();
  std::unique_lock<std::shared_mutex> lock{r.mutex};
  r.levels.clear();
}

void exit() {
  auto& r = relay();
  std::unique_lock<std::shared_mutex> lock{r.mutex};
  int const fd = r.socket.exchange(-1);
  if (fd >= 0) ::close(fd);
  r.socket_error.store(0);
  if (std::size_t const dropped = r.dropped.load(); dropped > 0) {
    report("murnel: %zu message(s) could not be sent and were dropped\n", dropped);
  }
}

std::size_t dropped_messages() { return relay().dropped.load(); }

}  // namespace murnel
