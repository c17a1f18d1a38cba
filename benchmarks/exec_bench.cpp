// The cost of a 20-11 ReportExecutionState beside a bare send, poll and read of the same
// bytes to the same kind of peer: a thread that acknowledges every report at once.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "ara/exec/execution_client.h"
#include "bench_support.h"

namespace {

/// Listens in a temporary directory and acknowledges every report (message 4001) on every
/// connection it accepts, until it is destroyed.
class Acknowledging_peer {
 public:
  // The members are initialised in the order they are declared, so dir_ exists before path_ is
  // built from it.
  Acknowledging_peer() : path_{dir_.path() + "/execution_client.0.sock"}, listener_{::socket(AF_UNIX, SOCK_STREAM, 0)} {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the array holds keeps the final zero of the cleared address.
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_.get(), 4) != 0) {
      std::perror("exec_bench: bind or listen");
      std::abort();
    }
    ::setenv("TALV_ORVA_EM_SOCKET_DIR", dir_.path().c_str(), 1);
    ::setenv("TALV_ORVA_EM_PROCESS_NAME", "bench", 1);
  }
  // Each thread ends when its read meets the end of the stream, so the other side must be gone
  // before the join. Both benchmarks declare theirs after the peer, which destroys it first.
  ~Acknowledging_peer() {
    ::shutdown(listener_.get(), SHUT_RDWR);
    for (std::thread& t : threads_)
      t.join();
  }

  /// Accepts the next connection and serves it on a thread of its own.
  void serve_next() {
    // accept() runs while the capture is built, on the caller's thread, so this call blocks until
    // a connection is there; only the reading moves to the new thread.
    threads_.emplace_back([fd = orva_bench::Fd{::accept(listener_.get(), nullptr, nullptr)}] {
      char buffer[4096];
      std::string pending;
      for (ssize_t n; (n = ::read(fd.get(), buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, static_cast<std::size_t>(n));
        // A read may bring part of a message or several, so whole ones are cut off at their NUL.
        // "4001\n0\n" has its NUL at index 7, and 8 bytes are erased. The reply's 5 bytes include
        // its own NUL.
        for (std::size_t nul; (nul = pending.find('\0')) != std::string::npos; pending.erase(0, nul + 1)) {
          if (pending.compare(0, 5, "4001\n") == 0) ::send(fd.get(), "100\n", 5, MSG_NOSIGNAL);
        }
      }
    });
  }

  orva_bench::Fd connect_raw() const {
    orva_bench::Fd fd{::socket(AF_UNIX, SOCK_STREAM, 0)};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      std::perror("exec_bench: connect");
      std::abort();
    }
    return fd;
  }

 private:
  orva_bench::Temp_dir dir_{"exec_bench"};
  std::string path_;
  orva_bench::Fd listener_;
  std::vector<std::thread> threads_;
};

void report_state_ours(benchmark::State& state) {
  Acknowledging_peer peer;
  // Accepting waits on a second thread while the client is constructed on this one; the join makes
  // sure the connection is served before timing starts.
  std::thread connecting{[&peer] { peer.serve_next(); }};
  ara::exec::ExecutionClient client;
  connecting.join();
  for ([[maybe_unused]] auto _ : state) {
    auto result = client.ReportExecutionState(ara::exec::ExecutionState::kRunning);
    if (!result) state.SkipWithError("report failed");
  }
}

void report_state_yardstick(benchmark::State& state) {
  Acknowledging_peer peer;
  // Here one thread is enough: the listen queue completes the connect, and serve_next() then finds
  // it waiting.
  orva_bench::Fd const connection = peer.connect_raw();
  int const fd = connection.get();
  peer.serve_next();
  // sizeof counts the closing NUL, which the peer needs to see the end of the message: 7
  // characters, 8 bytes.
  static char const report[] = "4001\n0\n";
  char reply[4096];
  for ([[maybe_unused]] auto _ : state) {
    ::send(fd, report, sizeof report, MSG_NOSIGNAL);
    pollfd entry{fd, POLLIN, 0};
    ::poll(&entry, 1, 10000);
    if (::read(fd, reply, sizeof reply) <= 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(reply);
  }
}

}  // namespace

// The acknowledgement is made on another thread, whose work this thread's CPU time would not show,
// so wall-clock time is measured.
BENCHMARK(report_state_ours)->Name("report_state/ours")->UseRealTime();
BENCHMARK(report_state_yardstick)->Name("report_state/yardstick")->UseRealTime();

BENCHMARK_MAIN();
