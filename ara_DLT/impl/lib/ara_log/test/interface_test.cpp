// Streams, loggers and the adapter seen from the application: a console sink of the test's
// own records the finished lines, beside the relay sink that the start makes.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ara/log/log_manager.h"
#include "ara/log/logging.h"
#include "ara/log/output_console.h"
#include "ara/log/stream_handles.h"

namespace ara::log {
namespace {

/// Keeps each finished line from its opening bracket on: the arguments.
class Recording_sink final : public OutputConsole {
 public:
  void log_finish_print(std::string const& line) override {
    std::lock_guard<std::mutex> lock{mutex_};
    lines_.push_back(line.substr(line.find('[')));
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock{mutex_};
    return std::exchange(lines_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

/// Starts logging once per process with the recording sink in front; the default level is
/// Warn and nothing is written anywhere.
Recording_sink& recorded() {
  static Recording_sink& sink = []() -> Recording_sink& {
    auto owned = std::make_unique<Recording_sink>();
    auto& kept = *owned;
    LogManager::GetInstance().GetOutputAdapter().AddSink(std::move(owned));
    InitLogging("TEST", "interface", LogLevel::kWarn, LogMode::kRemote, "");
    return kept;
  }();
  return sink;
}

Logger& logger(char const* id) {
  recorded();
  return CreateLogger(core::StringView{id}, "test", LogLevel::kVerbose);
}

/// Hands out the given handles in turn, then the sequence again.
class Scripted_handles final : public LogStreamHelperInterface {
 public:
  explicit Scripted_handles(std::deque<std::uint32_t> handles) : handles_{std::move(handles)} {}
  std::uint32_t get_random_handle() override {
    auto const next = handles_.front();
    handles_.pop_front();
    handles_.push_back(next);
    return next;
  }

 private:
  std::deque<std::uint32_t> handles_;
};

TEST(Streams, FinishAndRestartOnFlushAndNameLevels) {
  auto& sink = recorded();
  sink.take();
  {
    auto stream = logger("STRM").LogWarn();
    stream << "first" << static_cast<LogLevel>(9) << LogLevel::kOff;
    stream.Flush();
    stream << "second";
  }
  EXPECT_EQ(sink.take(), (std::vector<std::string>{"[first Verbose Off] ", "[second] "}));
}

TEST(Streams, DrawAgainAHandleThatALiveStreamHolds) {
  auto& sink = recorded();
  auto& log = logger("HNDL");
  sink.take();
  Scripted_handles scripted{{7, 7, 7, 9}};
  auto* const before = LogStreamHelper;
  LogStreamHelper = &scripted;
  {
    auto one = log.LogError();
    auto two = log.LogError();
    one << "one";
    two << "two";
  }
  LogStreamHelper = before;
  EXPECT_EQ(sink.take(), (std::vector<std::string>{"[two] ", "[one] "}));
}

TEST(Streams, DropArgumentsOfALevelTheContextDoesNotLog) {
  auto& sink = recorded();
  auto& log = CreateLogger(core::StringView{"LOWR"}, "test", LogLevel::kError);
  sink.take();
  log.LogWarn() << "dropped";
  log.LogError() << "kept";
  EXPECT_EQ(sink.take(), std::vector<std::string>{"[kept] "});
}

// The view form of CreateLogger takes the lower of the requested and the default level.
TEST(Loggers, NeverLogAboveTheDefaultLevel) {
  recorded();
  auto& capped = CreateLogger(core::StringView{"CAPD"}, "test", LogLevel::kVerbose);
  EXPECT_TRUE(capped.IsLogEnabled(LogLevel::kWarn));
  EXPECT_FALSE(capped.IsLogEnabled(LogLevel::kInfo));
  auto& lower = CreateLogger(core::StringView{"ERRS"}, "test", LogLevel::kError);
  EXPECT_TRUE(lower.IsLogEnabled(LogLevel::kError));
  EXPECT_FALSE(lower.IsLogEnabled(LogLevel::kWarn));
}

// A forced level replaces the requested one, upwards and downwards alike.
TEST(Loggers, TakeTheForcedLevelOfTheirContext) {
  recorded();
  auto& forced = LogManager::GetInstance().GetOutputAdapter().GetLogLevelList();
  forced["SILE"] = LogLevel::kOff;
  forced["LOUD"] = LogLevel::kVerbose;
  auto& silent = CreateLogger(core::StringView{"SILE"}, "test", LogLevel::kWarn);
  auto& loud = CreateLogger(core::StringView{"LOUD"}, "test", LogLevel::kWarn);
  EXPECT_FALSE(silent.IsLogEnabled(LogLevel::kFatal));
  EXPECT_TRUE(loud.IsLogEnabled(LogLevel::kDebug));
}

#if ORVA_TEST_FLAVOUR == 2011
TEST(Streams, PutLocationsOnlyBeforeTheFirstArgument) {
  auto& sink = recorded();
  auto& log = logger("LOCN");
  sink.take();
  {
    auto stream = log.LogWarn();
    stream.WithLocation("main.cpp", 42).WithLocation("x.cpp", 1);
    stream << "text";
    stream.WithLocation("late.cpp", 2);
  }
  {
    auto stream = log.LogWarn();
    stream.LogData(std::uint8_t{5});
    stream << static_cast<char const*>(nullptr);
    stream.WithLocation("data.cpp", 3);
  }
  {
    auto stream = log.LogWarn();
    stream.LogArgument(static_cast<char const*>(nullptr), "name", nullptr);
    stream.WithLocation("none.cpp", 4);
  }
  EXPECT_EQ(sink.take(), (std::vector<std::string>{"[main.cpp : 42 x.cpp : 1 text] ", "[5 data.cpp : 3] ", "[]"}));
}
#endif

}  // namespace
}  // namespace ara::log
