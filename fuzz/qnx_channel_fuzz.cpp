// Sends the input, as it is, to the public channel of a live QNX acceptor over the platform's
// wrapper: the bytes of a peer that connects to the socket file without the transport. The
// framing, and the handshake of every message that comes out of it whole, meet any bytes.
// The server must answer and then drop the peer when the input ends; a crash, a hang (the
// listening thread stopped) or a large allocation is a finding.

#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): mkdtemp
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "tovo/core/detail/unique_fd.h"
#include "tovo/kiv/ipc/common/execution_context.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os.h"
#include "tovo/kiv/ipc/qnxmp/technology_qnxmp.h"

namespace {

namespace ipc = tovo::kiv::ipc;
using Descriptor = tovo::core::detail::Unique_fd;

// Runs every job at once on the thread that posts it.
class Inline_executor final : public ipc::common::Executor_interface {
 public:
  void post(std::function<void()>&& job) override { job(); }
  void dispatch(std::function<void()>&& job) override { job(); }
  void post(ipc::common::Move_only_function<void()>&& job) override { job(); }
  void dispatch(ipc::common::Move_only_function<void()>&& job) override { job(); }
};

char directory_path[256];  // no destructor: the handler at exit still reads it

void remove_directory() {
  std::error_code ignored;
  std::filesystem::remove_all(directory_path, ignored);
}

std::string make_directory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orva-qnx-fuzz.XXXXXX").string();
  if (pattern.size() >= sizeof directory_path || ::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  std::memcpy(directory_path, pattern.c_str(), pattern.size() + 1);
  std::atexit(remove_directory);
  return pattern;
}

// One acceptor for the whole run, never destroyed: it listens until the process ends.
struct Server {
  std::string directory = make_directory();
  ipc::common::Execution_context context{std::make_shared<Inline_executor>()};
  ipc::Technology technology{ipc::qnxmp::make_ipc_technology_qnxmp(ipc::qnxmp::make_qnx_os_wrapper(directory)).Value()};
  ipc::Acceptor acceptor{technology.make_ipc_acceptor(context, ipc::common::Uri{"qnxmp:/fuzz"}, 0).Value()};
  std::string socket_file;

  Server() {
    acceptor.accept(ipc::Acceptor_Callbacks{
        [](auto const&) { return ipc::Connection_request_action::accept; },
        [](tovo::core::Result<ipc::Connection, ipc::Acceptor_error>) {},  // a connection made ends at once
        [](ipc::Connection_status, ipc::Connection_status) {}});
    for (auto const& entry : std::filesystem::directory_iterator{directory}) {
      if (entry.is_socket()) socket_file = entry.path().string();
    }
    if (socket_file.empty()) std::abort();
  }
};

Server& server() {
  static Server* const the_server = new Server;
  return *the_server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Server& s = server();
  Descriptor peer{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, s.socket_file.c_str(), s.socket_file.size() + 1);
  if (!peer || ::connect(peer.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) std::abort();
  // The server reads without waiting on anyone, so these writes always end.
  for (std::size_t at = 0; at < size;) {
    ssize_t const written = ::send(peer.get(), data + at, size - at, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;  // the server dropped this peer already
    at += static_cast<std::size_t>(written);
  }
  ::shutdown(peer.get(), SHUT_WR);
  // Replies, then the end: the server closes a peer whose input ended.
  unsigned char sink[4096];
  for (;;) {
    ssize_t const got = ::recv(peer.get(), sink, sizeof sink, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
  }
  return 0;
}
