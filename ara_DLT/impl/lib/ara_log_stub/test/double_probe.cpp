// A program linked with one of the logging doubles: it prints console lines, or long pieces
// from four threads, through a small pipe under signals, or forks children while threads log.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <locale>
#include <string>
#include <thread>
#include <vector>

#include "ara/log/logging.h"
#include "probe_scenes.h"

int main(int argc, char** argv) {
  std::string const scenario = argc > 1 ? argv[1] : "";
  // The banners come first, outside the pipe; then only message lines follow.
  ara::log::InitLogging("APP1", "probe", ara::log::LogLevel::kVerbose, ara::log::LogMode::kConsole, "");
  auto& logger = ara::log::CreateLogger("PRBE", "probe");
  logger.LogInfo() << "start";
  if (scenario == "console-pipe" && argc > 3) {
    ara::log::test::console_through_pipe(argv[2], std::atoi(argv[3]),
                                         [&logger](int i) { logger.LogInfo() << "line" << std::int32_t{i}; });
  } else if (scenario == "long-pieces" && argc > 3) {
    // Four threads print pieces far longer than a stack buffer, of two-byte characters.
    int const count = std::atoi(argv[3]);
    ara::log::test::console_through_pipe(argv[2], 1, [&logger, count](int) {
      std::vector<std::thread> threads;
      threads.reserve(4);
      for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&logger, count, t] {
          std::string piece = "T" + std::to_string(t) + ":";
          for (int i = 0; i < 300; ++i)
            piece += "\xc3\xa4";
          piece += '#';
          for (int i = 0; i < count; ++i)
            logger.LogInfo() << piece.c_str();
        });
      }
      for (auto& thread : threads)
        thread.join();
    });
  } else if (scenario == "locale") {
    // Groups of three digits and a decimal comma, as in many a language's locale.
    struct Comma : std::numpunct<char> {
      char do_decimal_point() const override { return ','; }
      char do_thousands_sep() const override { return '.'; }
      std::string do_grouping() const override { return "\3"; }
    };
    std::locale::global(std::locale{std::locale::classic(), new Comma});
    std::cout << "cout: " << 1234567 << ' ' << 21.5 << std::endl;
    logger.LogInfo() << std::uint32_t{1234567} << 21.5;
  } else if (scenario == "fork" && argc > 2) {
    int const null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) return 3;
    std::atomic<std::uint32_t> logged{0};
    int const failed = ara::log::test::fork_while_logging(
        std::atoi(argv[2]), logged, [&logger](std::uint32_t n) { logger.LogInfo() << n; },
        [&logger] { logger.LogInfo() << "child"; });
    std::cerr << "failed " << failed << " logged " << logged.load() << std::endl;
  } else {
    std::cerr << "double_probe: unknown scenario '" << scenario << "'\n";
    return 2;
  }
  return 0;
}
