// The output adapter's level answers, held against what its sinks do with a message.
#include "ara/log/output_adapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ara/log/output_console.h"
#include "fake_system.h"
#include "temp_dir.h"

namespace ara::log {
namespace {

/// The single uint32 argument of each record in a file of one-argument messages.
std::set<std::uint32_t> values_in(std::string const& path) {
  constexpr std::size_t kRecord = 16 + 34;
  auto const bytes = test::read_bytes(path);
  std::set<std::uint32_t> values;
  for (std::size_t at = 0; at + kRecord <= bytes.size(); at += kRecord) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at + kRecord - 4, sizeof value);
    values.insert(value);
  }
  return values;
}

// One logger registers a context while another of the same id unregisters it; whatever
// order they end in, the adapter's answer must be the file sink's: a message is written
// exactly when the adapter said its level is enabled.
TEST(OutputAdapter, AnswersAsItsSinkDoesWhenARegistrationMeetsAnUnregistration) {
  constexpr std::uint32_t kRounds = 20000;
  auto const ctx = test::context_word("RACE");
  test::Temp_dir dir;
  std::string path = dir.file("RACE.dlt");
  std::vector<char> said(kRounds + 1, 0);
  {
    OutputAdapter adapter;
    adapter.CreateFile(path);
    std::atomic<std::uint32_t> go{0};
    std::atomic<std::uint32_t> done{0};
    std::thread unregistering{[&] {
      for (std::uint32_t round = 1; round <= kRounds; ++round) {
        while (go.load() < round) {
        }
        adapter.UnregisterContext(ctx);
        done.store(round);
      }
    }};
    for (std::uint32_t round = 1; round <= kRounds; ++round) {
      go.store(round);
      adapter.RegisterContext(ctx, "RACE", "", LogLevel::kInfo);
      while (done.load() < round) {
      }
      said[round] = adapter.IsLogLevelEnabled(ctx, LogLevel::kInfo) ? 1 : 0;
      adapter.LogStart(ctx, round, LogLevel::kInfo);
      adapter.LogUint32(round, round);
      adapter.LogFinish(round);
    }
    unregistering.join();
  }
  auto const written = values_in(path);
  std::uint32_t disagreements = 0;
  for (std::uint32_t round = 1; round <= kRounds; ++round) {
    if ((said[round] != 0) != (written.count(round) != 0)) ++disagreements;
  }
  EXPECT_EQ(disagreements, 0U) << "of " << kRounds << " rounds, " << written.size() << " messages written";
}

/// A sink of the caller's that refuses starts while `refuse` is set, and prints nothing.
class Refusing_sink : public OutputConsole {
 public:
  using OutputConsole::log_start;
  bool log_start(std::uint32_t const& contextId, std::uint32_t const& handle, LogLevel const& level) override {
    return !refuse && OutputConsole::log_start(contextId, handle, level);
  }
  void log_finish_print(std::string const& /*line*/) override {}

  bool refuse{true};
};

// A start that a later sink refuses leaves no message behind in the sinks before it, so the
// next stream that draws the same handle writes a message of its own.
TEST(OutputAdapter, LeavesNoMessageBehindWhenALaterSinkRefusesTheStart) {
  auto const ctx = test::context_word("CTX");
  test::Temp_dir dir;
  std::string path = dir.file("A.dlt");
  {
    OutputAdapter adapter;
    adapter.CreateFile(path);
    adapter.CreateConsole();
    auto refusing = std::make_unique<Refusing_sink>();
    Refusing_sink& sink = *refusing;
    adapter.AddSink(std::move(refusing));
    ASSERT_TRUE(adapter.RegisterContext(ctx, "CTX", "", LogLevel::kVerbose));
    EXPECT_FALSE(adapter.LogStart(ctx, 7, LogLevel::kError));
    sink.refuse = false;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(adapter.LogStart(ctx, 7, LogLevel::kInfo));
    adapter.LogUint32(7, 2);
    adapter.LogFinish(7);
    adapter.Close();
    std::string const printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(" info    [2]"), std::string::npos) << printed;
  }
  std::vector<std::vector<std::uint8_t>> records;
  ASSERT_TRUE(test::read_records(path, records));
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0][16], 0x41) << "an Info message, not the refused Error one";
}

}  // namespace
}  // namespace ara::log
