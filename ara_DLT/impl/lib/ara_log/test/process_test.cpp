// Logging as whole processes see it: each case runs the probe application in a scenario and
// reads what it printed and wrote.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orva_test/shell_word.h"
#include "temp_dir.h"

namespace {

using ara::log::test::Temp_dir;
using orva_test::shell_word;

struct Run {
  int status;
  std::string out;
  std::string err;
};

std::string read_text(std::string const& path) {
  std::ifstream in{path};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Run run_probe(Temp_dir const& dir, std::string const& args, std::string const& env = "") {
  std::string const command = "cd " + shell_word(dir.path()) +
                              " && env TALV_ORVA_DLT_APP_CONFIG_FILE=" + shell_word(dir.file("none.json")) + " " + env +
                              " " + ORVA_TEST_EMULATOR + " " + shell_word(LOG_PROBE) + " " + args + " >" +
                              shell_word(dir.file("out")) + " 2>" + shell_word(dir.file("err"));
  int const status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_text(dir.file("out")),
          read_text(dir.file("err"))};
}

/// Runs the program that logs through both flavours, with `env` and `args`; its output goes
/// to the file "out". Each flavour's library defines the same three globals that do not
/// differ between flavours (the parser's error flag, the handle source, the system seam),
/// and the process uses one copy of each; AddressSanitizer would stop at that.
int run_both_flavours(Temp_dir const& dir, std::string const& env, std::string const& args) {
  std::string const command = "cd " + shell_word(dir.path()) +
                              " && env ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_odr_violation=0\" " + env + " " +
                              ORVA_TEST_EMULATOR + " " + shell_word(LOG_BOTH_FLAVOURS) + " " + args + " >" +
                              shell_word(dir.file("out")) + " 2>&1";
  int const status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::size_t count(std::string const& text, std::string const& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

/// A UDP socket on the loopback address where the relay may send its datagrams.
struct Relay_listener {
  Relay_listener() {
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof bound;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
      ::close(fd);
      fd = -1;
    }
    port = ntohs(bound.sin_port);
  }
  ~Relay_listener() {
    if (fd >= 0) ::close(fd);
  }
  Relay_listener(Relay_listener const&) = delete;
  Relay_listener& operator=(Relay_listener const&) = delete;
  std::string address() const { return "127.0.0.1:" + std::to_string(port); }

  int fd{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  std::uint16_t port{0};
};

/// A probe that runs beside the test, its standard input and output pipes to the test.
class Spawned {
 public:
  /// Runs the probe with `args`, through `runner` (a command that runs another) if given.
  Spawned(Temp_dir const& dir, std::string const& args, std::string const& runner = "") {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    std::string const command = "cd " + shell_word(dir.path()) +
                                " && exec env TALV_ORVA_DLT_APP_CONFIG_FILE=" + shell_word(dir.file("none.json")) +
                                " " + runner + " " + ORVA_TEST_EMULATOR + " " + shell_word(LOG_PROBE) + " " + args +
                                " 2>>" + shell_word(dir.file("err"));
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Spawned() {
    close_input();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (from_ >= 0) ::close(from_);
  }
  Spawned(Spawned const&) = delete;
  Spawned& operator=(Spawned const&) = delete;

  pid_t pid() const noexcept { return pid_; }
  /// Waits until the probe says "ready"; false when it ended first.
  bool ready() {
    std::string said;
    char c = 0;
    while (said.find("ready\n") == std::string::npos && ::read(from_, &c, 1) == 1)
      said += c;
    return said.find("ready\n") != std::string::npos;
  }
  /// Lets the probe go on.
  void close_input() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
  }
  /// Waits for the probe's own process and gives its exit status.
  int wait() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  /// Lets the probe go on and waits until it has ended, with every child that shares its
  /// standard output.
  int end() {
    close_input();
    int const status = wait();
    char chunk[256];
    while (::read(from_, chunk, sizeof chunk) > 0) {
    }
    return status;
  }

 private:
  pid_t pid_{-1};
  int to_{-1};
  int from_{-1};
};

/// The values that each context logged, in file order, from every whole record of the
/// file; a torn record in between (one that the next storage header or the end of the file
/// does not follow) is passed over.
std::map<std::string, std::vector<std::uint32_t>> values_by_context(std::string const& path) {
  auto const bytes = ara::log::test::read_bytes(path);
  auto const header_at = [&bytes](std::size_t at) {
    return bytes[at] == 'D' && bytes[at + 1] == 'L' && bytes[at + 2] == 'T' && bytes[at + 3] == 1;
  };
  std::map<std::string, std::vector<std::uint32_t>> values;
  for (std::size_t at = 0; at + 50 <= bytes.size(); ++at) {
    if (!header_at(at) || bytes[at + 16] != 0x3D || (bytes[at + 18] << 8 | bytes[at + 19]) != 34 ||
        (at + 50 < bytes.size() && (at + 54 > bytes.size() || !header_at(at + 50)))) {
      continue;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at + 46, sizeof value);
    values[std::string(reinterpret_cast<char const*>(bytes.data()) + at + 38, 4)].push_back(value);
    at += 49;
  }
  return values;
}

/// Locks the whole file, from its start to any length, with `command`.
bool lock_whole(int fd, short type, int command) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  return ::fcntl(fd, command, &whole) == 0;
}

/// 0, 1, ... `count` - 1.
std::vector<std::uint32_t> counting(std::uint32_t count) {
  std::vector<std::uint32_t> values(count);
  for (std::uint32_t i = 0; i < count; ++i)
    values[i] = i;
  return values;
}

TEST(LoggingProcess, StartsOnTheConsoleWhenNothingIsConfigured) {
  Temp_dir dir;
  auto const run = run_probe(dir, "fallback");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(" XXXX LTIN "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("error   [Logging framework not initialized. Please provide dlt application manifest file "
                         "ara_DLT_am.json!\nLogs are forwarded to console using default values for app parameters !]"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(std::regex_search(run.out, std::regex{" 001 XXXX CTX  [0-9]+ info    \\[hello\\] \n"})) << run.out;
}

// A file path that cannot take records (a FIFO that nobody reads, a directory, a loop of
// links) is reported and leaves the console working; nothing blocks.
TEST(LoggingProcess, ReportsAFileThatCannotBeOpenedAndGoesOnOnTheConsole) {
  for (char const* make : {"mkfifo APP1.dlt", "mkdir APP1.dlt", "ln -s APP1.dlt APP1.dlt"}) {
    Temp_dir dir;
    ASSERT_EQ(std::system(("cd " + shell_word(dir.path()) + " && " + make).c_str()), 0) << make;
    auto const run = run_probe(dir, "types " + shell_word(dir.path()), "timeout 20");
    ASSERT_EQ(run.status, 0) << make << run.err;
    EXPECT_NE(run.err.find("Invalid output file location, opening the file failed"), std::string::npos)
        << make << run.err;
    EXPECT_NE(run.out.find(" APP1 TYPE "), std::string::npos) << make << run.out;
  }
}

// A FIFO that someone reads cannot hold records whole either: it is refused at the open too.
TEST(LoggingProcess, RefusesAFifoThatSomeoneReads) {
  Temp_dir dir;
  ASSERT_EQ(::mkfifo(dir.file("APP1.dlt").c_str(), 0600), 0);
  int const reader = ::open(dir.file("APP1.dlt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  auto const run = run_probe(dir, "types " + shell_word(dir.path()), "timeout 20");
  char byte = 0;
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into it";
  ::close(reader);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "Invalid output file location, opening the file failed\nlogging: " + dir.file("APP1.dlt") +
                         ": neither a regular file nor a device\n");
  EXPECT_NE(run.out.find(" APP1 TYPE "), std::string::npos) << run.out;
}

// With standard output closed (and with all three standard descriptors closed), the file
// takes none of them, and so no console line reaches it.
TEST(LoggingProcess, OpensTheFileAboveTheStandardDescriptors) {
  for (char const* closed : {">&-", "<&- >&- 2>&-"}) {
    Temp_dir dir;
    std::string const command =
        "cd " + shell_word(dir.path()) + " && env TALV_ORVA_DLT_APP_CONFIG_FILE=" + shell_word(dir.file("none.json")) +
        " " + ORVA_TEST_EMULATOR + " " + shell_word(LOG_PROBE) + " types " + shell_word(dir.path()) + " " + closed;
    int const status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << closed << " " << status;
    std::vector<std::vector<std::uint8_t>> records;
    EXPECT_TRUE(ara::log::test::read_records(dir.file("APP1.dlt"), records)) << closed;
    EXPECT_EQ(records.size(), ORVA_TEST_FLAVOUR == 2011 ? 2U : 1U) << closed;
  }
}

// A FIFO as the configuration file, in the working directory or named by the variable, is
// a file that cannot be read: logging starts by itself and nothing blocks.
TEST(LoggingProcess, TakesAConfigurationFifoAsAFileThatCannotBeRead) {
  for (char const* variable : {"", "TALV_ORVA_DLT_APP_CONFIG_FILE=named.json"}) {
    Temp_dir dir;
    ASSERT_EQ(::mkfifo(dir.file(*variable == '\0' ? "ara_DLT_am.json" : "named.json").c_str(), 0600), 0);
    std::string const env = *variable == '\0' ? "TALV_ORVA_DLT_APP_CONFIG_FILE=" : variable;
    auto const run = run_probe(dir, "fallback", "timeout 20 env " + env);
    ASSERT_EQ(run.status, 0) << variable << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex{" 001 XXXX CTX  [0-9]+ info    \\[hello\\] \n"}))
        << variable << run.out;
  }
}

// Under a locale with a decimal comma, the application's own output has the comma; the
// console's times and floating-point numbers keep the point that readers of the lines expect.
TEST(LoggingProcess, PrintsTimesAndNumbersAlikeInEveryLocale) {
  Temp_dir dir;
  if (std::system(
          ("localedef -i de_DE -f UTF-8 " + shell_word(dir.file("de_DE.UTF-8")) + " >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "no locale with a decimal comma can be made here";
  }
  // A named global locale stays allocated until the end, as the C++ library keeps it.
  auto const run = run_probe(
      dir, "locale",
      "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" LOCPATH=" + shell_word(dir.path()) + " LC_ALL=de_DE.UTF-8");
  if (run.status == 3) GTEST_SKIP() << "the locale made here cannot be loaded";
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("printf: 21,5\n"), std::string::npos) << "the locale is in force: " << run.out;
  EXPECT_TRUE(std::regex_search(run.out, std::regex{"\n[0-9]+\\.[0-9]{4} +000 APP1 LOCL [0-9]+ info    "
                                                    "\\[1234567 21\\.500000 0\\.250000\\] \n"}))
      << run.out;
}

TEST(LoggingProcess, RenamesTheReservedContextId) {
  Temp_dir dir;
  auto const run = run_probe(dir, "reserved");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("warn    [Tried to register an internally reserved context ID [LTIN]. Requested ID is "
                         "changed to [XXXX]. Correct this in your code!]"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(" XXXX XXXX "), std::string::npos) << run.out;
}

TEST(LoggingProcess, AFailedStartLeavesNoSinkBehind) {
  Temp_dir dir;
  auto const run = run_probe(dir, "failed-start " + shell_word(dir.path()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "logging: [APP1] unable to log to file. Invalid directory path. \n");
  EXPECT_EQ(count(run.out, "[once]"), 1U) << run.out;
  EXPECT_EQ(count(run.out, "Logging framework not initialized. Please provide"), 1U) << run.out;
}

TEST(LoggingProcess, ExitsWithoutWordsOfAContextThatNothingLoggedOn) {
  Temp_dir dir;
  auto const run = run_probe(dir, "start-only " + shell_word(dir.path()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "logging: [APP1] unable to log to file. Invalid directory path. \n");
  EXPECT_EQ(run.out, "");
}

TEST(LoggingProcess, WritesEveryArgumentTypeThatAnotherReaderDecodes) {
  Temp_dir dir;
  auto const run = run_probe(dir, "types " + shell_word(dir.path()));
  ASSERT_EQ(run.status, 0) << run.err;
  std::string const converted = dir.file("converted");
  ASSERT_EQ(std::system((shell_word(DLT_CONVERT) + " -a " + shell_word(dir.file("APP1.dlt")) + " >" +
                         shell_word(converted) + " 2>&1")
                            .c_str()),
            0);
  std::string const text = read_text(converted);
  EXPECT_NE(text.find("ECU1 APP1 TYPE log info V 20 [1 8 16 32 64 -8 -16 -32 -64 1.5 2.25 text view de'ad 0xab 0xabcd "
                      "0x00001234 0x0000000000000042 0b0000 0101 0b0000 0000 0000 0110]"),
            std::string::npos)
      << text;
#if ORVA_TEST_FLAVOUR == 2011
  EXPECT_NE(text.find("ECU1 APP1 TYPE log warn V 4 [7 1 named de'ad]"), std::string::npos) << text;
#endif
}

TEST(LoggingProcess, KeepsEveryMessageWholeWithEightThreads) {
  Temp_dir dir;
  constexpr int kMessages = 500;
  auto const run = run_probe(dir, "threads " + shell_word(dir.path()) + " " + std::to_string(kMessages));
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<int, int> next;
  std::istringstream lines{run.out};
  std::regex const line{"[0-9.]+ +[0-9]{3} APP1 THRD [0-9]+ info    \\[thread ([0-9]) message ([0-9]+)\\] "};
  int seen = 0;
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    int const thread = std::stoi(match[1]);
    EXPECT_EQ(std::stoi(match[2]), next[thread]++) << text;
    ++seen;
  }
  EXPECT_EQ(seen, 8 * kMessages);

  std::vector<std::vector<std::uint8_t>> records;
  ASSERT_TRUE(ara::log::test::read_records(dir.file("APP1.dlt"), records));
  ASSERT_EQ(records.size(), 8U * kMessages);
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i][1], static_cast<std::uint8_t>(i)) << "counters follow the file order";
  }
}

// Every line arrives once and whole, however often the write is interrupted or refused.
TEST(LoggingProcess, PrintsEveryConsoleLineThroughSignalsAndAFullPipe) {
  constexpr int kLines = 5000;
  for (char const* how : {"signals", "nonblocking"}) {
    Temp_dir dir;
    auto const run = run_probe(dir, std::string{"console-pipe "} + how + " " + std::to_string(kLines));
    ASSERT_EQ(run.status, 0) << how << run.err;
    std::istringstream lines{run.out};
    std::regex const line{"[0-9.]+ +[0-9]{3} APP1 PIPE [0-9]+ info    \\[line ([0-9]+)\\] "};
    int next = 0;
    for (std::string text; std::getline(lines, text);) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(text, match, line)) << how << ": " << text;
      ASSERT_EQ(std::stoi(match[1]), next++) << how;
    }
    EXPECT_EQ(next, kLines) << how;
  }
}

// A console line that outgrows the memory is cut; the process goes on logging.
TEST(LoggingProcess, CutsAMessageThatFindsNoMemoryAndGoesOn) {
  Temp_dir dir;
  auto const run = run_probe(dir, "out-of-memory " + shell_word(dir.path()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::regex_search(run.out, std::regex{" APP1 OOM  [0-9]+ info    \\[after\\] \n$"}))
      << run.out.substr(run.out.size() - std::min<std::size_t>(run.out.size(), 200));
  std::vector<std::vector<std::uint8_t>> records;
  ASSERT_TRUE(ara::log::test::read_records(dir.file("APP1.dlt"), records));
  EXPECT_EQ(records.size(), 2U) << "the file keeps both, the first cut to the record's limit";
}

// A configuration file too large for the memory left is one that cannot be read: logging
// starts on the console.
TEST(LoggingProcess, TakesAConfigurationTooLargeForTheMemoryAsOneThatCannotBeRead) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process rather than throw std::bad_alloc";
#endif
  Temp_dir dir;
  { std::ofstream{dir.file("none.json")}; }
  std::filesystem::resize_file(dir.file("none.json"), std::uintmax_t{256} << 20U);
  auto const run = run_probe(dir, "config-without-memory " + shell_word(dir.path()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::regex_search(run.out, std::regex{" CFGM [0-9]+ info    \\[after\\] \n$"})) << run.out;
}

// Both flavours read one configuration and so write one file: every record of each ends up
// whole in it, in the order each flavour logged.
TEST(LoggingProcess, KeepsTheRecordsOfBothFlavoursWholeInTheirSharedFile) {
  constexpr std::uint32_t kMessages = 1000;  // more than a buffer of each
  Temp_dir dir;
  std::string const config = dir.write("both.json", R"({"Application": {"App_id": "BOTH", "App_description": "both",
      "App_default_log_level": "VERBOSE", "App_log_mode": ["FILE"], "App_file_path": ")" +
                                                        dir.path() + "\"}}");
  ASSERT_EQ(run_both_flavours(dir, "TALV_ORVA_DLT_APP_CONFIG_FILE=" + shell_word(config), std::to_string(kMessages)), 0)
      << read_text(dir.file("out"));
  std::vector<std::vector<std::uint8_t>> records;
  ASSERT_TRUE(ara::log::test::read_records(dir.file("BOTH.dlt"), records)) << "a torn file";
  std::map<std::string, std::uint32_t> next;
  for (auto const& r : records) {
    ASSERT_EQ(r.size(), 34U);
    std::uint32_t value = 0;
    std::memcpy(&value, r.data() + 30, sizeof value);
    std::string const context(reinterpret_cast<char const*>(r.data() + 22), 3);
    EXPECT_EQ(value, next[context]++) << context;
  }
  EXPECT_EQ(next["C19"], kMessages);
  EXPECT_EQ(next["C20"], kMessages);
}

// Children forked while threads log through both flavours into their shared file end in
// exit, and the file stays whole. (Without the leak check at a child's exit: see above.)
TEST(LoggingProcess, ForkedChildrenOfAProgramWithBothFlavoursEnd) {
  Temp_dir dir;
  std::string const config = dir.write("both.json", R"({"Application": {"App_id": "BOTH", "App_description": "both",
      "App_default_log_level": "VERBOSE", "App_log_mode": ["FILE"], "App_file_path": ")" +
                                                        dir.path() + "\"}}");
  ASSERT_EQ(run_both_flavours(dir,
                              "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_odr_violation=0:detect_leaks=0\" "
                              "TALV_ORVA_DLT_APP_CONFIG_FILE=" +
                                  shell_word(config),
                              "fork 20"),
            0)
      << read_text(dir.file("out"));
  EXPECT_TRUE(std::regex_search(read_text(dir.file("out")), std::regex{"failed 0 logged [1-9]"}))
      << read_text(dir.file("out"));
  std::vector<std::vector<std::uint8_t>> records;
  EXPECT_TRUE(ara::log::test::read_records(dir.file("BOTH.dlt"), records)) << "a torn file";
}

// One flavour's failed start on the relay leaves the other's relay working.
TEST(LoggingProcess, KeepsOneFlavoursRelayWorkingWhenTheOthersStartFails) {
  Relay_listener relay;
  int const fd = relay.fd;
  ASSERT_GE(fd, 0);
  Temp_dir dir;
  ASSERT_EQ(run_both_flavours(dir,
                              "TALV_ORVA_DLT_APP_CONFIG_FILE=" + shell_word(dir.file("none.json")) +
                                  " MURNEL_UDP_ADDRESS=" + relay.address(),
                              "relay"),
            0)
      << read_text(dir.file("out"));
  std::vector<std::uint32_t> values;
  for (pollfd ready{fd, POLLIN, 0}; ::poll(&ready, 1, 0) == 1;) {
    std::uint8_t bytes[512];
    auto const n = ::recv(fd, bytes, sizeof bytes, 0);
    ASSERT_EQ(n, 34);
    std::uint32_t value = 0;
    std::memcpy(&value, bytes + 30, sizeof value);
    values.push_back(value);
  }
  EXPECT_EQ(values, (std::vector<std::uint32_t>{1, 2})) << read_text(dir.file("out"));
}

// Children forked while threads log end in exit, and what each process logs reaches the
// file whole, once, under its own process id.
TEST(LoggingProcess, ForkedChildrenExitAndLogUnderTheirOwnSession) {
  constexpr int kChildren = 40;
  Temp_dir dir;
  // The leak check that AddressSanitizer runs when a forked child exits tries to stop the
  // parent's threads, which the child does not have, and may wait for ever.
  auto const run = run_probe(dir, "fork " + shell_word(dir.path()) + " " + std::to_string(kChildren),
                             "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"");
  ASSERT_EQ(run.status, 0) << run.err;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(run.out, match, std::regex{"failed ([0-9]+) logged ([0-9]+)"})) << run.out;
  EXPECT_EQ(match[1].str(), "0") << "children that hung or failed";
  std::size_t const parent_messages = std::stoul(match[2]);

  std::vector<std::vector<std::uint8_t>> records;
  ASSERT_TRUE(ara::log::test::read_records(dir.file("APP1.dlt"), records)) << "a torn file";
  std::set<std::uint32_t> children;
  std::set<std::uint32_t> parent_values;
  for (auto const& r : records) {
    ASSERT_EQ(r.size(), 34U);
    std::uint32_t const seid = static_cast<std::uint32_t>(r[8] << 24 | r[9] << 16 | r[10] << 8 | r[11]);
    std::uint32_t value = 0;
    std::memcpy(&value, r.data() + 30, sizeof value);
    std::string const context(r.begin() + 22, r.begin() + 26);
    if (context == "CHLD") {
      EXPECT_EQ(seid, value) << "a child's record carries its own process id";
      EXPECT_TRUE(children.insert(value).second) << "one record per child";
    } else {
      EXPECT_EQ(context, std::string("PRNT", 4));
      EXPECT_TRUE(parent_values.insert(value).second) << "the parent's record " << value << " came twice";
    }
  }
  EXPECT_EQ(children.size(), static_cast<std::size_t>(kChildren / 2));
  EXPECT_EQ(parent_values.size(), parent_messages);
}

// A child forked while another thread is inside random() logs and ends: drawing the handle
// of its first stream takes no lock of the C library, which the child would find taken.
TEST(LoggingProcess, ForkedChildrenLogWhileAnotherThreadDrawsRandomNumbers) {
  constexpr int kChildren = 20;
  Temp_dir dir;
  auto const run = run_probe(dir, "fork-beside-random " + shell_word(dir.path()) + " " + std::to_string(kChildren),
                             "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("failed 0\n"), std::string::npos) << run.out << run.err;
  std::vector<std::vector<std::uint8_t>> records;
  ASSERT_TRUE(ara::log::test::read_records(dir.file("APP1.dlt"), records)) << "a torn file";
  std::set<std::uint32_t> children;
  for (auto const& r : records) {
    ASSERT_EQ(r.size(), 34U);
    EXPECT_EQ(std::string(r.begin() + 22, r.begin() + 26), "CHLD");
    std::uint32_t value = 0;
    std::memcpy(&value, r.data() + 30, sizeof value);
    EXPECT_TRUE(children.insert(value).second) << "one record per child";
  }
  EXPECT_EQ(children.size(), static_cast<std::size_t>(kChildren));
}

// Only a writer that finds no other empties the file when it opens it: A, then B while A
// writes, then C once A has ended while B still writes. Every record of the three stays.
TEST(LoggingProcess, KeepsEveryWritersRecordsAsWritersComeAndGo) {
  Temp_dir dir;
  std::string const at = shell_word(dir.path());
  Spawned a{dir, "writer " + at + " AAAA 4000 0"};
  ASSERT_TRUE(a.ready());
  Spawned b{dir, "writer " + at + " BBBB 12500 12500"};
  ASSERT_TRUE(b.ready());
  EXPECT_EQ(a.end(), 0);
  Spawned c{dir, "writer " + at + " CCCC 10 0"};
  EXPECT_EQ(c.end(), 0);
  EXPECT_EQ(b.end(), 0);
  std::vector<std::vector<std::uint8_t>> records;
  EXPECT_TRUE(ara::log::test::read_records(dir.file("APP1.dlt"), records)) << "a torn file";
  auto const values = values_by_context(dir.file("APP1.dlt"));
  EXPECT_EQ(values.at("AAAA"), counting(4000));
  EXPECT_EQ(values.at("BBBB"), counting(25000));
  EXPECT_EQ(values.at("CCCC"), counting(10));
}

// A writer whose descriptor cannot read (the file lets it write only) is seen all the same.
// As root, the writer runs without the capabilities that override file permissions.
TEST(LoggingProcess, SeesAWriterThatMayOnlyWrite) {
  Temp_dir dir;
  int const fd = ::open(dir.file("APP1.dlt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fchmod(fd, 0200), 0);
  ::close(fd);
  std::string const runner = ::geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search" : "";
  if (std::system((runner + " test ! -r " + shell_word(dir.file("APP1.dlt"))).c_str()) != 0) {
    GTEST_SKIP() << "the writer could read the file all the same";
  }
  std::string const at = shell_word(dir.path());
  Spawned a{dir, "writer " + at + " AAAA 4000 0", runner};
  ASSERT_TRUE(a.ready());
  ASSERT_EQ(::chmod(dir.file("APP1.dlt").c_str(), 0600), 0);  // for the reader and the later writer
  Spawned c{dir, "writer " + at + " CCCC 10 0"};
  EXPECT_EQ(c.end(), 0);
  EXPECT_EQ(a.end(), 0);
  auto const values = values_by_context(dir.file("APP1.dlt"));
  EXPECT_EQ(values.at("AAAA"), counting(4000));
  EXPECT_EQ(values.at("CCCC"), counting(10));
}

// A forked child writes on after its parent has ended; a new writer that opens the file
// then leaves it as it is.
TEST(LoggingProcess, KeepsTheRecordsOfAForkedChildThatOutlivesItsParent) {
  Temp_dir dir;
  std::string const at = shell_word(dir.path());
  Spawned parent{dir, "forked-writer " + at + " 2000 2000"};
  ASSERT_TRUE(parent.ready()) << "the child says so";
  EXPECT_EQ(parent.wait(), 0);
  Spawned c{dir, "writer " + at + " CCCC 10 0"};
  EXPECT_EQ(c.end(), 0);
  EXPECT_EQ(parent.end(), -1) << "the parent was waited for before";
  auto const values = values_by_context(dir.file("APP1.dlt"));
  EXPECT_EQ(values.at("PRNT"), counting(2000));
  EXPECT_EQ(values.at("CHLD"), counting(4000));
  EXPECT_EQ(values.at("CCCC"), counting(10));
}

// A forked child that wrote nothing leaves the file alone at its exit, also when the file
// was rotated away meanwhile.
TEST(LoggingProcess, AForkedChildThatLogsNothingLeavesTheFileAlone) {
  Temp_dir dir;
  auto const run = run_probe(dir, "quiet-child " + shell_word(dir.path()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "left alone\n");
  std::vector<std::vector<std::uint8_t>> records;
  EXPECT_TRUE(ara::log::test::read_records(dir.file("APP1.dlt.1"), records));
  EXPECT_EQ(records.size(), 1U) << "the parent's record, once";
}

// A writer killed while it appends takes its locks with it: the others neither wait for it
// nor lose a record, and the one that opens the file later leaves it as it is.
TEST(LoggingProcess, GoesOnWhenAWriterIsKilledWhileItAppends) {
  Temp_dir dir;
  std::string const at = shell_word(dir.path());
  Spawned a{dir, "writer " + at + " AAAA 4000 10000000"};
  ASSERT_TRUE(a.ready());
  Spawned b{dir, "writer " + at + " BBBB 5000 5000"};
  a.close_input();
  ASSERT_TRUE(b.ready());
  // A is appending now: its file grows.
  for (auto size = std::filesystem::file_size(dir.file("APP1.dlt"));
       std::filesystem::file_size(dir.file("APP1.dlt")) < size + 200000;) {
    std::this_thread::yield();
  }
  ::kill(a.pid(), SIGKILL);
  EXPECT_EQ(a.wait(), 128 + SIGKILL);
  Spawned c{dir, "writer " + at + " CCCC 10 0"};
  EXPECT_EQ(c.end(), 0);
  EXPECT_EQ(b.end(), 0);
  auto const values = values_by_context(dir.file("APP1.dlt"));
  EXPECT_EQ(values.at("BBBB"), counting(10000));
  EXPECT_EQ(values.at("CCCC"), counting(10));
  auto const& killed = values.at("AAAA");
  EXPECT_GE(killed.size(), 4000U);
  EXPECT_EQ(killed, counting(static_cast<std::uint32_t>(killed.size()))) << "what reached the file, once, in order";
}

// Another process's lock of the whole file, of any kind, holds no writer back for long and
// costs no record.
TEST(LoggingProcess, WritesEveryRecordWhileAnotherProcessLocksTheWholeFile) {
  struct Lock {
    char const* name;
    bool (*take)(int fd);
  };
  Lock const locks[] = {
      {"fcntl read lock", [](int fd) { return lock_whole(fd, F_RDLCK, F_SETLK); }},
      {"fcntl write lock", [](int fd) { return lock_whole(fd, F_WRLCK, F_SETLK); }},
      {"open file read lock", [](int fd) { return lock_whole(fd, F_RDLCK, F_OFD_SETLK); }},
      {"open file write lock", [](int fd) { return lock_whole(fd, F_WRLCK, F_OFD_SETLK); }},
      {"lockf", [](int fd) { return ::lockf(fd, F_LOCK, 0) == 0; }},
      {"flock", [](int fd) { return ::flock(fd, LOCK_EX) == 0; }},
  };
  for (auto const& kind : locks) {
    Temp_dir dir;
    int const fd = ::open(dir.file("APP1.dlt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(kind.take(fd)) << kind.name;
    auto const run = run_probe(dir, "writer " + shell_word(dir.path()) + " LOCK 5000 5000 </dev/null", "timeout 20");
    ::close(fd);
    EXPECT_EQ(run.status, 0) << kind.name << run.err;
    EXPECT_EQ(run.err, "") << kind.name;
    std::vector<std::vector<std::uint8_t>> records;
    EXPECT_TRUE(ara::log::test::read_records(dir.file("APP1.dlt"), records)) << kind.name;
    EXPECT_EQ(values_by_context(dir.file("APP1.dlt"))["LOCK"], counting(10000)) << kind.name;
  }
}

// Under a file size limit, with SIGXFSZ at its default, the file sink's lines on a standard
// error that is a file stop below the limit as its records do.
TEST(LoggingProcess, SaysNoFailureAcrossTheFileSizeLimitOfStandardError) {
  Temp_dir dir;
  auto const run = run_probe(dir, "writer " + shell_word(dir.path()) + " FSZL 20000 0 </dev/null",
                             "sh -c 'trap - XFSZ; ulimit -f 64; exec \"$@\"' sh");
  EXPECT_EQ(run.status, 0);
  EXPECT_LE(run.err.size(), 65536U);
  std::string const line = "Error occured during stream output operation\n";
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.size() % line.size(), 0U) << "whole lines only";
  EXPECT_EQ(count(run.err, line) * line.size(), run.err.size());
  std::vector<std::vector<std::uint8_t>> records;
  EXPECT_TRUE(ara::log::test::read_records(dir.file("APP1.dlt"), records));
  EXPECT_GT(records.size(), 100U);
}

// While another process locks the whole file, writers append without the append lock; one
// may then write after another has reached the file size limit. With SIGXFSZ at its
// default, that write only fails. (The race is not certain in each round.)
TEST(LoggingProcess, WritersWithoutTheAppendLockEndWellAtTheFileSizeLimit) {
  constexpr int kRounds = 10;
  constexpr int kWriters = 6;
  int killed = 0;
  for (int round = 0; round < kRounds; ++round) {
    Temp_dir dir;
    int const fd = ::open(dir.file("APP1.dlt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(lock_whole(fd, F_RDLCK, F_SETLK));
    std::string const writers =
        "sh -c 'trap - XFSZ; ulimit -f 2048; p=; for i in 1 2 3 4 5 6; do \"$@\" </dev/null 2>/dev/null & p=\"$p $!\"; "
        "done; "
        "s=0; for q in $p; do wait $q || s=$((s+1)); done; exit $s' sh";
    auto const run = run_probe(dir, "writer " + shell_word(dir.path()) + " SIZE 12000 0", writers);
    ::close(fd);
    ASSERT_LE(run.status, kWriters) << run.err;
    killed += run.status;
    EXPECT_LE(std::filesystem::file_size(dir.file("APP1.dlt")), std::uintmax_t{2048} * 1024);
  }
  EXPECT_EQ(killed, 0) << "writers that did not end well";
}

// A writer that opens while another process locks the whole file for writing cannot take
// its lock of the open file; it is seen all the same, and a writer that opens once that
// lock is gone leaves its records in the file.
TEST(LoggingProcess, SeesAWriterThatOpenedWhileAnotherProcessLockedTheWholeFile) {
  for (int command : {F_SETLK, F_OFD_SETLK}) {
    Temp_dir dir;
    std::string const at = shell_word(dir.path());
    int const fd = ::open(dir.file("APP1.dlt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(lock_whole(fd, F_WRLCK, command));
    Spawned a{dir, "writer " + at + " AAAA 4000 10"};
    ASSERT_TRUE(a.ready());
    ::close(fd);
    Spawned c{dir, "writer " + at + " CCCC 10 0"};
    EXPECT_EQ(c.end(), 0);
    EXPECT_EQ(a.end(), 0);
    auto values = values_by_context(dir.file("APP1.dlt"));
    EXPECT_EQ(values["AAAA"], counting(4010)) << command;
    EXPECT_EQ(values["CCCC"], counting(10)) << command;
  }
}

// A writer killed while it appends leaves its append lock held where a forked child still
// has its descriptor open. The other writers wait for it once, not at every write-out.
TEST(LoggingProcess, WaitsOnceForAnAppendLockThatIsNeverGiven) {
  Temp_dir dir;
  int const fd = ::open(dir.file("APP1.dlt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  struct flock append {};
  append.l_type = F_WRLCK;
  append.l_whence = SEEK_SET;
  append.l_start = off_t{1} << 62U;
  append.l_len = 1;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &append), 0);
  auto const start = std::chrono::steady_clock::now();
  // 40,000 records fill the buffer about 60 times.
  auto const run = run_probe(dir, "writer " + shell_word(dir.path()) + " STAL 20000 20000 </dev/null", "timeout 30");
  auto const took = std::chrono::steady_clock::now() - start;
  ::close(fd);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 5000);
  EXPECT_EQ(values_by_context(dir.file("APP1.dlt"))["STAL"], counting(40000));
}

// An opener empties no file while another process holds a lock on any part of it, of any
// kind: a reader that locks what it reads keeps what it reads.
TEST(LoggingProcess, KeepsTheFileWhileAnotherProcessLocksAPartOfIt) {
  struct Lock {
    char const* name;
    bool (*take)(int fd);
  };
  Lock const locks[] = {
      {"fcntl read lock on a range",
       [](int fd) {
         struct flock range {};
         range.l_type = F_RDLCK;
         range.l_whence = SEEK_SET;
         range.l_len = 100;
         return ::fcntl(fd, F_SETLK, &range) == 0;
       }},
      {"flock", [](int fd) { return ::flock(fd, LOCK_SH) == 0; }},
  };
  for (auto const& kind : locks) {
    Temp_dir dir;
    ASSERT_EQ(run_probe(dir, "writer " + shell_word(dir.path()) + " OLD1 100 0 </dev/null").status, 0);
    int const fd = ::open(dir.file("APP1.dlt").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(kind.take(fd)) << kind.name;
    auto const run = run_probe(dir, "writer " + shell_word(dir.path()) + " NEW1 100 0 </dev/null", "timeout 20");
    ::close(fd);
    EXPECT_EQ(run.status, 0) << kind.name << run.err;
    auto values = values_by_context(dir.file("APP1.dlt"));
    EXPECT_EQ(values["OLD1"], counting(100)) << kind.name;
    EXPECT_EQ(values["NEW1"], counting(100)) << kind.name;
  }
}

TEST(LoggingProcess, SurvivesLoggingDuringExitAndKeepsWhatCameBefore) {
  Temp_dir dir;
  for (int round = 0; round < 5; ++round) {
    auto const run = run_probe(dir, "exit " + shell_word(dir.path()));
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::vector<std::uint8_t>> records;
    ASSERT_TRUE(ara::log::test::read_records(dir.file("APP1.dlt"), records));
    std::size_t before_exit = 0;
    for (auto const& r : records) {
      std::string const text(r.begin(), r.end());
      if (text.find("before exit") != std::string::npos) ++before_exit;
    }
    EXPECT_EQ(before_exit, 1000U);
  }
}

// The thread keeps starting logging, and with it reading the configuration, while main
// returns and the process tears down its static objects.
TEST(LoggingProcess, SurvivesAThreadThatStartsLoggingDuringExit) {
  Temp_dir dir;
  for (int round = 0; round < 20; ++round) {
    auto const run = run_probe(dir, "init-at-exit");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.err, "") << "a sanitizer's report may come after the exit status";
  }
}

TEST(LoggingProcess, HandsEachMessageToTheRelayAsOneDatagram) {
  Relay_listener relay;
  int const fd = relay.fd;
  ASSERT_GE(fd, 0);
  Temp_dir dir;
  auto const run = run_probe(dir, "relay", "MURNEL_UDP_ADDRESS=" + relay.address());
  ASSERT_EQ(run.status, 0) << run.err;
  pollfd ready{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "the datagram was sent before the probe ended";
  std::uint8_t bytes[512];
  auto const n = ::recv(fd, bytes, sizeof bytes, 0);
  ASSERT_EQ(n, 34);
  EXPECT_EQ(bytes[0], 0x3D);
  EXPECT_EQ(bytes[1], 0x00);
  EXPECT_EQ(bytes[2] << 8 | bytes[3], 34);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes) + 18, 7), std::string("APP1CTX"));
}

}  // namespace
