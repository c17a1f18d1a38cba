#include "murnel/murnel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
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
  sockaddr_in target{};
  std::atomic<bool> remote{true};
};

Relay& relay() {
  alignas(Relay) static unsigned char storage[sizeof(Relay)];
  static Relay* const instance = new (storage) Relay;
  return *instance;
}

bool parse_address(char const* text, sockaddr_in& out) {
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

}  // namespace

void set_app_identifier(std::string const& /*appId*/) {}

void init() {
  auto& r = relay();
  std::unique_lock<std::shared_mutex> lock{r.mutex};
  if (r.socket.load() >= 0) return;
  char const* address = std::getenv("MURNEL_UDP_ADDRESS");
  if (address == nullptr || !parse_address(address, r.target)) return;
  r.socket.store(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

bool register_app(char const* /*appId*/, char const* /*description*/) { return true; }

bool register_context(unsigned int contextId, char const* /*idText*/, char const* /*description*/,
                      unsigned char level) {
  auto& r = relay();
  std::unique_lock<std::shared_mutex> lock{r.mutex};
  r.levels[contextId] = level;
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
  if (fd < 0 || !r.remote.load()) return false;
  auto const size = std::min<std::size_t>(length, message.size());
  return ::sendto(fd, message.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr const*>(&r.target),
                  sizeof r.target) == static_cast<ssize_t>(size);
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
}

}  // namespace murnel
