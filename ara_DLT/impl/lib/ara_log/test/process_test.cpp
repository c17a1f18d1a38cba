// Logging as whole processes see it: each case runs the probe application in a scenario and
// reads what it printed and wrote.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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
