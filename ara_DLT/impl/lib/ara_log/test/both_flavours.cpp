// Logs through both flavours in one process. With a number, one message of each in turn, as
// many as it says; both read the configuration that the environment names. With "relay",
// 20-11 starts on the relay and logs 1, 19-03 fails to start on the relay and a missing
// folder, and 20-11 logs 2. With "fork" and a number, forks that many children while
// threads log through both flavours, and prints how many children did not end well. With
// "threads", the main thread logs 1 through 19-03, then a second thread logs 2 through 20-11
// and 3 through 19-03. With "first-in-threads", four threads at once log their number
// through both flavours before anything else is printed.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "flavour_part.h"
#include "probe_scenes.h"

int main(int argc, char** argv) {
  if (argc > 2 && std::string{argv[1]} == "fork") {
    int const null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) return 3;
    auto const both = [](std::uint32_t n) {
      log_part_19_03(n);
      log_part_20_11(n);
    };
    std::atomic<std::uint32_t> logged{0};
    int const failed = ara::log::test::fork_while_logging(std::atoi(argv[2]), logged, both, [&both] { both(0); });
    std::cerr << "failed " << failed << " logged " << logged.load() << std::endl;
    return 0;
  }
  if (argc > 1 && std::string{argv[1]} == "threads") {
    log_part_19_03(1);
    std::thread{[] {
      log_part_20_11(2);
      log_part_19_03(3);
    }}.join();
    return 0;
  }
  if (argc > 1 && std::string{argv[1]} == "first-in-threads") {
    std::vector<std::thread> threads;
    threads.reserve(4);
    for (std::uint32_t t = 0; t < 4; ++t) {
      threads.emplace_back([t] {
        log_part_19_03(t);
        log_part_20_11(t);
      });
    }
    for (auto& thread : threads)
      thread.join();
    return 0;
  }
  if (argc > 1 && std::string{argv[1]} == "relay") {
    constexpr unsigned kRemote = 1;
    constexpr unsigned kFile = 2;
    start_part_20_11(kRemote, "");
    log_part_20_11(1);
    start_part_19_03(kRemote | kFile, "/nonexistent/folder");
    log_part_20_11(2);
    return 0;
  }
  auto const messages = static_cast<std::uint32_t>(argc > 1 ? std::atoi(argv[1]) : 0);
  for (std::uint32_t i = 0; i < messages; ++i) {
    log_part_19_03(i);
    log_part_20_11(i);
  }
  return 0;
}
