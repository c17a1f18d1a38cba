// A small application for the tests that need a process of their own: each scenario starts
// logging in its own way, logs, and exits.
#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <locale>
#include <string>
#include <thread>
#include <vector>

#include "ara/log/logging.h"
#include "orva_test/address_space.h"
#include "probe_scenes.h"

namespace {

using ara::log::LogLevel;
using ara::log::LogMode;

/// Logs one message of every verbose argument type.
void log_every_type(ara::log::Logger& logger) {
  std::uint8_t const raw[] = {0xde, 0xad};
  logger.LogInfo() << true << std::uint8_t{8} << std::uint16_t{16} << std::uint32_t{32} << std::uint64_t{64}
                   << std::int8_t{-8} << std::int16_t{-16} << std::int32_t{-32} << std::int64_t{-64} << 1.5F << 2.25
                   << "text" << ara::core::StringView{"view"} << ara::log::LogRawBuffer{raw, 2}
                   << ara::log::LogHex8{0xab} << ara::log::LogHex16{0xabcd} << ara::log::LogHex32{0x1234}
                   << ara::log::LogHex64{0x42} << ara::log::LogBin8{5} << ara::log::LogBin16{6};
#if ORVA_FLAVOUR_20_11
  auto stream = logger.LogWarn();
  stream.LogArgument(std::uint32_t{7}, "speed", "km/h");
  stream.LogArgument(true, "on", nullptr);
  stream.LogArgument(std::string{"named"}, "label", nullptr);
  stream << ara::core::Span<ara::core::Byte const>{reinterpret_cast<ara::core::Byte const*>(raw), 2};
#endif
}

/// Logs from a static destructor: it runs after the logging library has shut down.
struct Logs_when_destroyed {
  ~Logs_when_destroyed() { ara::log::CreateLogger("LATE", "late").LogError() << "from a static destructor"; }
};

void threads(int count, int messages) {
  auto& logger = ara::log::CreateLogger("THRD", "threads");
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(count));
  for (int t = 0; t < count; ++t) {
    workers.emplace_back([&logger, t, messages] {
      for (int i = 0; i < messages; ++i) {
        logger.LogInfo() << "thread" << std::int32_t{t} << "message" << std::int32_t{i};
      }
    });
  }
  for (auto& w : workers)
    w.join();
}

/// Console lines through a small, slowly drained pipe (see console_through_pipe).
void console_through_pipe(std::string const& how, int lines) {
  ara::log::InitLogging("APP1", "pipe", LogLevel::kVerbose, LogMode::kConsole, "");
  auto& logger = ara::log::CreateLogger("PIPE", "pipe");
  ara::log::test::console_through_pipe(how, lines, [&logger](int i) { logger.LogInfo() << "line" << std::int32_t{i}; });
}

/// With the address space limited to a little above what the process uses, grows one
/// console line until no memory is left for it, then logs once more.
void out_of_memory(std::string const& dir) {
  ara::log::InitLogging("APP1", "memory", LogLevel::kVerbose, LogMode::kConsole | LogMode::kFile, dir);
  auto& logger = ara::log::CreateLogger("OOM", "memory");
  std::string const block(std::size_t{1} << 20U, 'm');
  {
    orva_test::Address_space_limit const limit{std::size_t{64} << 20U};
    if (!limit.set()) std::exit(3);
    auto stream = logger.LogInfo();
    for (int i = 0; i < 256; ++i)
      stream << ara::core::StringView{block};
  }
  logger.LogInfo() << "after";
}

/// Forks `children` times while four threads log to the file (see fork_while_logging); the
/// children that log, log their process id once. Prints how many children did not end well
/// and how many messages the parent logged.
void fork_while_logging(std::string const& dir, int children) {
  ara::log::InitLogging("APP1", "fork", LogLevel::kVerbose, LogMode::kFile, dir);
  auto& logger = ara::log::CreateLogger("PRNT", "parent");
  std::atomic<std::uint32_t> logged{0};
  int const failed = ara::log::test::fork_while_logging(
      children, logged, [&logger](std::uint32_t n) { logger.LogInfo() << n; },
      [] { ara::log::CreateLogger("CHLD", "child").LogInfo() << static_cast<std::uint32_t>(::getpid()); });
  std::cout << "failed " << failed << " logged " << logged.load() << std::endl;
}

/// Forks `children` times, each time from a thread that has not logged yet, while another
/// thread draws numbers from random(); each child logs its process id once and exits. Prints
/// how many children did not end well.
void fork_beside_random(std::string const& dir, int children) {
  ara::log::InitLogging("APP1", "random", LogLevel::kVerbose, LogMode::kFile, dir);
  std::atomic<bool> stop{false};
  std::thread drawer{[&stop] {
    while (!stop.load())
      static_cast<void>(::random());
  }};
  int failed = 0;
  for (int k = 0; k < children; ++k) {
    std::thread{[&failed] {
      pid_t const child = ::fork();
      if (child == 0) {
        ara::log::CreateLogger("CHLD", "child").LogInfo() << static_cast<std::uint32_t>(::getpid());
        std::exit(0);
      }
      if (child < 0 || !ara::log::test::ended(child)) ++failed;
    }}.join();
  }
  stop.store(true);
  drawer.join();
  std::cout << "failed " << failed << std::endl;
}

/// Waits for a line (or the end) on standard input.
void wait_for_word() {
  char c = 0;
  while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
  }
}

/// Says "ready" on standard output, in one write of its own.
void say_ready() { static_cast<void>(::write(STDOUT_FILENO, "ready\n", 6)); }

/// Logs the values `from` to `to` - 1 on `logger`, each in a record of its own.
void log_values(ara::log::Logger& logger, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t i = from; i < to; ++i)
    logger.LogInfo() << i;
}

/// One writer of the shared file: logs `first` values, says so, waits for a word, logs
/// `second` values more and exits.
void writer(std::string const& dir, std::string const& context, std::uint32_t first, std::uint32_t second) {
  ara::log::InitLogging("APP1", "writer", LogLevel::kVerbose, LogMode::kFile, dir);
  auto& logger = ara::log::CreateLogger(context, "writer");
  log_values(logger, 0, first);
  say_ready();
  wait_for_word();
  log_values(logger, first, first + second);
}

/// The parent logs `first` values and forks; it ends at once, while the child logs `first`
/// values, says so, waits for a word, logs `second` values more and exits.
void forked_writer(std::string const& dir, std::uint32_t first, std::uint32_t second) {
  ara::log::InitLogging("APP1", "forked", LogLevel::kVerbose, LogMode::kFile, dir);
  log_values(ara::log::CreateLogger("PRNT", "parent"), 0, first);
  if (::fork() != 0) return;
  auto& child = ara::log::CreateLogger("CHLD", "child");
  log_values(child, 0, first);
  say_ready();
  wait_for_word();
  log_values(child, first, first + second);
}

}  // namespace

int main(int argc, char** argv) {
  std::string const scenario = argc > 1 ? argv[1] : "";
  std::string const dir = argc > 2 ? argv[2] : "";
  if (scenario == "fallback") {
    ara::log::CreateLogger("CTX", "ctx").LogInfo() << "hello";
  } else if (scenario == "reserved") {
    ara::log::CreateLogger("LTINX", "reserved").LogInfo() << "renamed";
  } else if (scenario == "types") {
    ara::log::InitLogging("APP1", "types", LogLevel::kVerbose, LogMode::kFile | LogMode::kConsole, dir);
    log_every_type(ara::log::CreateLogger("TYPE", "types"));
  } else if (scenario == "failed-start") {
    ara::log::InitLogging("APP1", "bad", LogLevel::kVerbose, LogMode::kConsole | LogMode::kFile, dir + "/missing");
    ara::log::CreateLogger("CTX", "ctx").LogInfo() << "once";
  } else if (scenario == "start-only") {
    ara::log::InitLogging("APP1", "bad", LogLevel::kVerbose, LogMode::kFile, dir + "/missing");
  } else if (scenario == "threads") {
    ara::log::InitLogging("APP1", "threads", LogLevel::kVerbose, LogMode::kFile | LogMode::kConsole, dir);
    threads(8, std::atoi(argv[3]));
  } else if (scenario == "relay") {
    ara::log::InitLogging("APP1", "relay", LogLevel::kVerbose, LogMode::kRemote, "");
    ara::log::CreateLogger("CTX", "ctx").LogInfo() << std::uint32_t{1};
  } else if (scenario == "exit") {
    static Logs_when_destroyed late;
    ara::log::InitLogging("APP1", "exit", LogLevel::kVerbose, LogMode::kFile, dir);
    auto& logger = ara::log::CreateLogger("EXIT", "exit");
    std::atexit([] { ara::log::CreateLogger("ATEX", "atexit").LogError() << "from an exit handler"; });
    std::thread{[&logger] {
      for (std::uint32_t i = 0;; ++i)
        logger.LogInfo() << "still running" << i;
    }}.detach();
    for (std::uint32_t i = 0; i < 1000; ++i)
      logger.LogInfo() << "before exit" << i;
  } else if (scenario == "console-pipe") {
    console_through_pipe(dir, std::atoi(argv[3]));
  } else if (scenario == "fork") {
    fork_while_logging(dir, std::atoi(argv[3]));
  } else if (scenario == "fork-beside-random") {
    fork_beside_random(dir, std::atoi(argv[3]));
  } else if (scenario == "locale") {
    // The environment's locale, for the process and as the global C++ locale.
    try {
      std::locale::global(std::locale{""});
    } catch (std::exception const&) {
      return 3;
    }
    std::printf("printf: %.1f\n", 21.5);
    std::fflush(stdout);
    ara::log::InitLogging("APP1", "locale", LogLevel::kVerbose, LogMode::kConsole, "");
    ara::log::CreateLogger("LOCL", "locale").LogInfo() << std::uint32_t{1234567} << 21.5 << 0.25F;
  } else if (scenario == "quiet-child") {
    // The file is rotated away; a child that logs nothing then ends.
    ara::log::InitLogging("APP1", "quiet", LogLevel::kVerbose, LogMode::kFile, dir);
    ara::log::CreateLogger("PRNT", "parent").LogInfo() << std::uint32_t{1};
    std::string const path = dir + "/APP1.dlt";
    if (std::rename(path.c_str(), (path + ".1").c_str()) != 0) return 3;
    pid_t const child = ::fork();
    if (child == 0) std::exit(0);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || status != 0) return 4;
    std::cout << (::access(path.c_str(), F_OK) == 0 ? "made again" : "left alone") << std::endl;
  } else if (scenario == "writer") {
    writer(dir, argv[3], static_cast<std::uint32_t>(std::atoi(argv[4])),
           static_cast<std::uint32_t>(std::atoi(argv[5])));
  } else if (scenario == "forked-writer") {
    forked_writer(dir, static_cast<std::uint32_t>(std::atoi(argv[3])), static_cast<std::uint32_t>(std::atoi(argv[4])));
  } else if (scenario == "out-of-memory") {
    out_of_memory(dir);
  } else if (scenario == "config-without-memory") {
    // The first logging call reads the configuration with little memory left.
    orva_test::Address_space_limit const limit{std::size_t{32} << 20U};
    if (!limit.set()) return 3;
    ara::log::CreateLogger("CFGM", "memory").LogInfo() << "after";
  } else if (scenario == "init-at-exit") {
    // Without a configuration file every start records why it could not read one.
    static std::atomic<bool> started{false};
    std::thread{[] {
      for (;;) {
        ara::log::InitLogging("APP1", "late", LogLevel::kVerbose, LogMode::kConsole, "");
        started.store(true);
      }
    }}.detach();
    while (!started.load())
      std::this_thread::yield();
  } else {
    std::cerr << "log_probe: unknown scenario '" << scenario << "'\n";
    return 2;
  }
  return 0;
}
