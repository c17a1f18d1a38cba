/*
 * Drives the console sink without printing: a subclass catches each finished line, and the tests
 * compare its text. A message runs from log_start() through argument calls to log_finish() under
 * one handle, which is free again afterwards, so the fixture needs a single one. The LevelTable
 * tests leave messages aside and check the levels that the sink keeps for its registered contexts.
 */
#include "ara/log/output_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "fake_system.h"

namespace ara::log {
namespace {

/// A console sink that keeps its finished lines.
class Recording_console : public OutputConsole {
 public:
  void log_finish_print(std::string const& line) override { lines.push_back(line); }
  // In the order of finishing, so lines[n] belongs to the message finished after n others.
  std::vector<std::string> lines;
};

class ConsoleSink : public ::testing::Test {
 protected:
  // Being a static constant, it can be used in the lambdas of the case table without a capture.
  static constexpr std::uint32_t kHandle = 77;

  /// The text between the level column and the end of the line of one message.
  std::string arguments_of(std::function<void(OutputConsole&)> const& add) {
    sink.log_start(ctx, kHandle, LogLevel::kInfo);
    add(sink);
    sink.log_finish(kHandle);
    std::string const& line = sink.lines.back();
    // The bracket itself is cut off, so a message without arguments gives just "]".
    return line.substr(line.find('[') + 1);
  }

  Recording_console sink;
  std::uint32_t const ctx = test::context_word("CTX");
};

TEST_F(ConsoleSink, WritesTheLineLayout) {
  sink.register_app("APP1", "");
  sink.log_start(ctx, kHandle, LogLevel::kInfo);
  sink.log_utf8_string(kHandle, "hello");
  sink.log_uint32(kHandle, 42);
  sink.log_finish(kHandle);
  ASSERT_EQ(sink.lines.size(), 1U);
  // In order: time with four decimals, line number, application id, context id, process id, level
  // and arguments. The id columns take five characters with their separator, hence two spaces
  // after "CTX".
  std::regex const layout{"[0-9]+\\.[0-9]{4} *" + std::string{" 000 APP1 CTX  "} + std::to_string(::getpid()) +
                          " info    \\[hello 42\\] "};
  EXPECT_TRUE(std::regex_match(sink.lines[0], layout)) << sink.lines[0];
  EXPECT_EQ(sink.lines[0].substr(12, 5), " 000 ") << "the time is padded to 12 characters";
}

TEST_F(ConsoleSink, NumbersLinesModulo256) {
  // One line more than the counter has values: the line at index 255 shows 255, the next one 000
  // again.
  for (int i = 0; i < 257; ++i) {
    sink.log_start(ctx, kHandle, LogLevel::kWarn);
    sink.log_finish(kHandle);
  }
  EXPECT_EQ(sink.lines[255].substr(13, 4), "255 ");
  EXPECT_EQ(sink.lines[256].substr(13, 4), "000 ");
  // Without arguments the line ends right at the bracket; the space after it comes only with an
  // argument.
  EXPECT_EQ(sink.lines[0].substr(sink.lines[0].size() - 2), "[]");
}

TEST_F(ConsoleSink, PadsShortIdsAndPrintsLongOnesWhole) {
  sink.register_app("APPLICAT", "");
  // "AB" is filled up to four characters and followed by the separator, three spaces in all, while
  // the eight characters of "APPLICAT" are not cut.
  sink.log_start(test::context_word("AB"), kHandle, LogLevel::kError);
  sink.log_finish(kHandle);
  EXPECT_NE(sink.lines[0].find(" APPLICAT AB   "), std::string::npos) << sink.lines[0];
  // Registering again renames the application for the lines that follow.
  sink.register_app("A2", "");
  sink.log_start(ctx, kHandle, LogLevel::kError);
  sink.log_finish(kHandle);
  EXPECT_NE(sink.lines[1].find(" A2   CTX  "), std::string::npos) << sink.lines[1];
}

TEST_F(ConsoleSink, FormatsEachKindOfArgument) {
  std::uint8_t const raw[] = {0x01, 0xab};
  std::byte const span[] = {std::byte{0x0a}, std::byte{0xff}, std::byte{0x10}};
  // The expected texts start behind the opening bracket. A null string or an empty buffer adds no
  // argument, so those cases end in "]" without the space.
  std::vector<std::pair<std::function<void(OutputConsole&)>, std::string>> const cases{
      {[](OutputConsole& s) { s.log_hex8(kHandle, 10); }, "0x0a] "},
      {[](OutputConsole& s) { s.log_hex32(kHandle, 255); }, "0x000000ff] "},
      {[](OutputConsole& s) { s.log_hex64(kHandle, 1); }, "0x0000000000000001] "},
      {[](OutputConsole& s) { s.log_bin8(kHandle, 5); }, "0b00000101] "},
      {[](OutputConsole& s) { s.log_int8(kHandle, -5); }, "-5] "},
      {[](OutputConsole& s) { s.log_uint8(kHandle, 200); }, "200] "},
      {[](OutputConsole& s) { s.log_bool(kHandle, false); }, "false] "},
      {[](OutputConsole& s) { s.log_double(kHandle, 3.5); }, "3.500000] "},
      {[](OutputConsole& s) { s.log_float(kHandle, 0.25F); }, "0.250000] "},
      {[&](OutputConsole& s) { s.log_rawbuffer(kHandle, raw, 2); }, "0x01ab] "},
      {[&](OutputConsole& s) { s.log_rawbuffer(kHandle, raw, 0); }, "]"},
      {[&](OutputConsole& s) {
         // Bytes of a span appear as two hex digits each, joined by ' and set in double quotes,
         // unlike the single 0x number of a raw buffer.
         s.log_spanbyte(kHandle, OutputBase::Span_bytes{span, 3});
       },
       "\"0a'ff'10\"] "},
      {[](OutputConsole& s) { s.log_utf8_string(kHandle, nullptr); }, "]"},
      {[](OutputConsole& s) {
         // The view covers two of the three characters, so "ab" proves that its length counts and
         // not the terminator.
         s.log_stringview(kHandle, core::StringView{"abc", 2});
       },
       "ab] "},
      {[](OutputConsole& s) { s.log_uint16_attr(kHandle, 7, nullptr, "ms"); }, "7 ms] "},
      {[](OutputConsole& s) { s.log_uint32_attr(kHandle, 42, "speed", "km/h"); }, "speed: 42 km/h] "},
      {[](OutputConsole& s) { s.log_bool_attr(kHandle, false, "on"); }, "on: false] "},
      {[](OutputConsole& s) { s.log_utf8_string_attr(kHandle, nullptr, "name"); }, "]"},
  };
  for (auto const& [add, text] : cases)
    EXPECT_EQ(arguments_of(add), text);
}

TEST_F(ConsoleSink, ShowsModeledAndTraceHeads) {
  sink.log_start_modeled(ctx, kHandle, LogLevel::kInfo, 7, "Boot", false);
  sink.log_utf8_string(kHandle, "x");
  sink.log_finish(kHandle);
  EXPECT_NE(sink.lines[0].find("info    [MsgId 7(Boot):  x] "), std::string::npos) << sink.lines[0];
  // The TraceType argument selects another overload, and the trace type's name then stands in the
  // level column.
  sink.log_start(ctx, kHandle, TraceType::kFunctionIn);
  sink.log_finish(kHandle);
  EXPECT_NE(sink.lines[1].find(" f_in    []"), std::string::npos) << sink.lines[1];
}

TEST_F(ConsoleSink, IgnoresArgumentsAndFinishesWithoutAnOpenLine) {
  // No log_start() came before, so the value has no line to join and log_finish() has nothing to
  // print.
  sink.log_uint8(kHandle, 1);
  sink.log_finish(kHandle);
  EXPECT_TRUE(sink.lines.empty());
  EXPECT_FALSE(sink.is_logstream_enabled(kHandle));
}

TEST(LevelTable, EnablesLevelsUpToTheRegisteredOne) {
  Recording_console sink;
  auto const ctx = test::context_word("CTX");
  sink.register_context(ctx, "CTX", "", LogLevel::kWarn);
  EXPECT_TRUE(sink.is_log_level_enabled(ctx, LogLevel::kError));
  EXPECT_TRUE(sink.is_log_level_enabled(ctx, LogLevel::kWarn));
  EXPECT_FALSE(sink.is_log_level_enabled(ctx, LogLevel::kInfo));
  // kOff is not a level a message can be enabled for, and 7 lies above kVerbose, which is 6.
  EXPECT_FALSE(sink.is_log_level_enabled(ctx, LogLevel::kOff));
  EXPECT_FALSE(sink.is_log_level_enabled(ctx, static_cast<LogLevel>(7)));
  EXPECT_FALSE(sink.is_log_level_enabled(test::context_word("OTHR"), LogLevel::kFatal));

  sink.register_context(ctx, "CTX", "", LogLevel::kVerbose);
  EXPECT_FALSE(sink.is_log_level_enabled(ctx, LogLevel::kInfo)) << "a second registration keeps the first level";
  // Removing the context is what lets the next registration set a new level.
  sink.unregister_context(ctx);
  EXPECT_FALSE(sink.is_log_level_enabled(ctx, LogLevel::kFatal));
  sink.register_context(ctx, "CTX", "", LogLevel::kVerbose);
  EXPECT_TRUE(sink.is_log_level_enabled(ctx, LogLevel::kVerbose));
  EXPECT_EQ(sink.ecu_id(), "ECU1");
}

TEST(LevelTable, KeepsManyContextsApart) {
  Recording_console sink;
  for (std::uint32_t id = 1; id <= 2000; ++id)
    sink.register_context(id * 4099U, "", "", static_cast<LogLevel>(id % 7));
  for (std::uint32_t id = 1; id <= 2000; ++id) {
    // Levels run from 0 to 6 by turns, so neighbouring ids differ: id 14 has level 0 and refuses
    // even kFatal, while id 3 accepts kFatal and refuses level 4.
    auto const level = static_cast<std::uint8_t>(id % 7);
    EXPECT_EQ(sink.is_log_level_enabled(id * 4099U, LogLevel::kFatal), level >= 1) << id;
    // Level 6 is the highest, so there is none above it to be refused.
    if (level < 6) {
      EXPECT_FALSE(sink.is_log_level_enabled(id * 4099U, static_cast<LogLevel>(level + 1))) << id;
    }
  }
}

}  // namespace
}  // namespace ara::log
