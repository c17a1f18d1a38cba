// The cost of a 20-11 ReportExecutionState beside a bare send, poll and read of the same
// bytes to the same kind of peer: a thread that acknowledges every report at once.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdlib>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "ara/exec/execution_client.h"

namespace {

/// Listens in a temporary directory and acknowledges every report (message 4001) on every
/// connection it accepts, until it is destroyed.
class Acknowledging_peer {
 public:
  Acknowledging_peer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "exec_bench.XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    path_ = dir_ + "/execution_client.0.sock";
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener_, 4);
    ::setenv("TALV_ORVA_EM_SOCKET_DIR", dir_.c_str(), 1);
    ::setenv("TALV_ORVA_EM_PROCESS_NAME", "bench", 1);
  }
  ~Acknowledging_peer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    for (std::thread& t : threads_)
      t.join();
    std::filesystem::remove_all(dir_);
  }

  /// Accepts the next connection and serves it on a thread of its own.
  void serve_next() {
    int const fd = ::accept(listener_, nullptr, nullptr);
    threads_.emplace_back([fd] {
      char buffer[4096];
      std::string pending;
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t nul; (nul = pending.find('\0')) != std::string::npos; pending.erase(0, nul + 1)) {
          if (pending.compare(0, 5, "4001\n") == 0) ::send(fd, "100\n", 5, MSG_NOSIGNAL);
        }
      }
      ::close(fd);
    });
  }

  int connect_raw() const {
    int const fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    return fd;
  }

 private:
  std::string dir_;
  std::string path_;
  int listener_{-1};
  std::vector<std::thread> threads_;
};

void report_state_ours(benchmark::State& state) {
  Acknowledging_peer peer;
  std::thread connecting{[&peer] { peer.serve_next(); }};
  ara::exec::ExecutionClient client;
  connecting.join();
  for (auto _ : state) {
    auto result = client.ReportExecutionState(ara::exec::ExecutionState::kRunning);
    if (!result) state.SkipWithError("report failed");
  }
}

void report_state_yardstick(benchmark::State& state) {
  Acknowledging_peer peer;
  int const fd = peer.connect_raw();
  peer.serve_next();
  static char const report[] = "4001\n0\n";
  char reply[4096];
  for (auto _ : state) {
    ::send(fd, report, sizeof report, MSG_NOSIGNAL);
    pollfd entry{fd, POLLIN, 0};
    ::poll(&entry, 1, 10000);
    if (::read(fd, reply, sizeof reply) <= 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(reply);
  }
  ::close(fd);
}

}  // namespace

BENCHMARK(report_state_ours)->Name("report_state/ours")->UseRealTime();
BENCHMARK(report_state_yardstick)->Name("report_state/yardstick")->UseRealTime();

BENCHMARK_MAIN();
