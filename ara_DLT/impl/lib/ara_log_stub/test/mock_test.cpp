/*
 * Checks which calls and texts reach the mock when code logs through the ara::log interface. Most
 * tests use a fixture that pairs the mock's instance with a logger: they first state as
 * expectations on the mock what must arrive, then log through the logger. The instance does not
 * belong to the fixture, so expectations have to be verified and cleared before the next test
 * starts. A last test without the fixture checks the text helpers directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ara/log/logging.h"
#include "mock/dlt.h"

// Declared by hand; the definitions come from the double linked to this test, whose colours and
// padding differ from the console form's.
std::string LogLevelToString(ara::log::LogLevel level);
std::string TraceTypeToString(ara::log::TraceType type);

namespace {

using ara::log::LogLevel;
using ::testing::_;
using ::testing::A;
using ::testing::SaveArg;

using Text = tovo::core::BasicString<char>;

class LoggingMock : public ::testing::Test {
 protected:
  // Runs after the test body's local streams are destroyed, so what they deliver at their end
  // still counts for expectations set in the body.
  ~LoggingMock() override { ::testing::Mock::VerifyAndClearExpectations(&dlt); }

  /// Expects the one message that `log` delivers.
  void expect_message(std::string const& text, LogLevel level, std::function<void(ara::log::Logger&)> const& log) {
    // Must be set before logging. The streams end inside `log`, so the message has arrived when
    // the expectations are verified, and one test can call this several times independently.
    EXPECT_CALL(dlt, newMessage(Text{text}, level)).Times(1);
    log(logger);
    ::testing::Mock::VerifyAndClearExpectations(&dlt);
  }

  mock::Dlt& dlt = mock::Dlt::Instance();
  ara::log::Logger& logger = ara::log::CreateLogger("CTX", "ctx");
};

TEST_F(LoggingMock, DeliversTheTextOfEachMessage) {
  std::uint8_t const raw[] = {0x01, 0xab};
  // A stream without arguments still delivers a message, with an empty text.
  expect_message("", LogLevel::kInfo, [](auto& l) { l.LogInfo(); });
  expect_message("a 5", LogLevel::kWarn, [](auto& l) { l.LogWarn() << "a" << std::int32_t{5}; });
  expect_message("1 1.500000", LogLevel::kError, [](auto& l) { l.LogError() << true << 1.5F; });
  // Hexadecimal values are padded to the width of their type, 0x1A in 16 bits to 0x001A; the
  // binary value 5 appears as a plain 5.
  expect_message("0x001A 0xAB 5 RAW[0x01AB]", LogLevel::kDebug, [&](auto& l) {
    l.LogDebug() << ara::log::LogHex16{0x1A} << ara::log::LogHex8{0xAB} << ara::log::LogBin8{5}
                 << ara::log::LogRawBuffer{raw, 2};
  });
  expect_message("speed: 42 km/h 42 km/h", LogLevel::kVerbose, [](auto& l) {
    auto stream = l.LogVerbose();
    stream.LogArgument(std::int32_t{42}, "speed", "km/h");
    // Without a name the "name: " part goes, but the unit stays.
    stream.LogArgument(std::int32_t{42}, nullptr, "km/h");
  });
  expect_message("7 n 1", LogLevel::kInfo, [](auto& l) {
    // The id 7 and the name "n" precede the arguments in the text; the final false adds nothing.
    ara::log::LogStream{LogLevel::kInfo, l, 7U, "n", false} << true;
  });
  expect_message("Info", LogLevel::kFatal, [](auto& l) {
    auto stream = l.LogFatal();
    stream << LogLevel::kInfo;
  });
}

TEST_F(LoggingMock, DeliversNamedAndDataArgumentsOfEveryType) {
  std::byte const bytes[] = {std::byte{0x01}, std::byte{0xab}};
  // Unlike the console form, which writes a byte as a raw character, the mock gives std::uint8_t
  // 65 as "65".
  expect_message(
      "u8: 65 b u16: 16 u32: 32 u64: 64 -8 i16: -16 m i32: -32 i64: -64 f: 2.500000 s d: -0.500000 g "
      "on: 1 v: ab s: str sp: \"01'ab\"  "
      "1 65 16 32 64 -8 -16 -32 -64 0.750000 0.250000 t",
      LogLevel::kInfo, [&](auto& l) {
        auto stream = l.LogInfo();
        stream.LogArgument(std::uint8_t{65}, "u8", "b");
        stream.LogArgument(std::uint16_t{16}, "u16", nullptr);
        stream.LogArgument(std::uint32_t{32}, "u32", nullptr);
        stream.LogArgument(std::uint64_t{64}, "u64", nullptr);
        stream.LogArgument(std::int8_t{-8}, nullptr, nullptr);
        stream.LogArgument(std::int16_t{-16}, "i16", "m");
        stream.LogArgument(std::int32_t{-32}, "i32", nullptr);
        stream.LogArgument(std::int64_t{-64}, "i64", nullptr);
        stream.LogArgument(2.5F, "f", "s");
        stream.LogArgument(-0.5, "d", "g");
        // Booleans, texts and spans drop their unit: "unit" is nowhere in the expected text.
        stream.LogArgument(true, "on", "unit");
        stream.LogArgument(ara::core::StringView{"abc", 2}, "v", "unit");
        stream.LogArgument(std::string{"str"}, "s", "unit");
        // The span's text ends in a blank of its own, so with the separator two blanks stand
        // before the next argument.
        stream.LogArgument(ara::core::Span<ara::core::Byte const>{bytes, 2}, "sp", "unit");
        stream.LogData(true);
        stream.LogData(std::uint8_t{65});
        stream.LogData(std::uint16_t{16});
        stream.LogData(std::uint32_t{32});
        stream.LogData(std::uint64_t{64});
        stream.LogData(std::int8_t{-8});
        stream.LogData(std::int16_t{-16});
        stream.LogData(std::int32_t{-32});
        stream.LogData(std::int64_t{-64});
        stream.LogData(0.75F);
        stream.LogData(0.25);
        stream.LogData("t");
      });
}

TEST_F(LoggingMock, AppendsNothingForANullTextAndTheTextOfAPlainSpan) {
  std::byte const bytes[] = {std::byte{0x01}, std::byte{0xab}};
  expect_message("a \"01'ab\"  b", LogLevel::kInfo, [&](auto& l) {
    auto stream = l.LogInfo();
    stream << "a" << static_cast<char const*>(nullptr) << ara::core::Span<ara::core::Byte const>{bytes, 2} << "b";
    // A null value suppresses its name as well, so nothing follows the "b".
    stream.LogArgument(static_cast<char const*>(nullptr), "name", nullptr);
    stream.LogData(static_cast<char const*>(nullptr));
  });
}

TEST_F(LoggingMock, DeliversAFlushedMessageOnce) {
  EXPECT_CALL(dlt, newMessage(Text{"x"}, LogLevel::kInfo)).Times(1);
  auto stream = logger.LogInfo();
  stream << "x";
  // Flush delivers the message, and the stream's end must not deliver it again.
  stream.Flush();
}

TEST_F(LoggingMock, NumbersStreamsConsecutivelyAndMovedFromStreamsFinishNothing) {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  // WillOnce also limits the call to one, so the move below must not announce a new stream or use
  // up a number.
  EXPECT_CALL(dlt, newLogStream(A<LogLevel>(), _, A<std::uint32_t>())).WillOnce(SaveArg<2>(&first));
  EXPECT_CALL(dlt, newLogStream(A<ara::log::TraceType const&>(), _, _, _, _)).WillOnce(SaveArg<4>(&second));
  // Three stream objects but two flushes: the moved-from one must not finish.
  EXPECT_CALL(dlt, Flush(_)).Times(2);
  {
    ara::log::LogStream plain{LogLevel::kInfo, logger};
    ara::log::LogStream moved{std::move(plain)};
    ara::log::LogStream trace{ara::log::TraceType::kState, logger, 1U, "t", false};
  }
  EXPECT_EQ(second, first + 1);
}

TEST_F(LoggingMock, AddsTheLocationOnlyBeforeTheFirstStreamedArgument) {
  // gmock tries the newest expectation first, so this general one must come before the specific
  // one; it takes the texts other than "a.cpp : 7".
  EXPECT_CALL(dlt, stream(A<char const*>(), _)).Times(::testing::AnyNumber());
  EXPECT_CALL(dlt, stream(::testing::Matcher<char const*>(::testing::StrEq("a.cpp : 7")), _)).Times(2);
  logger.LogInfo().WithLocation("a.cpp", 7);
  auto stream = logger.LogInfo();
  stream << "x";
  stream.WithLocation("a.cpp", 7);  // only LogArgument ends the location's place
  stream.LogArgument(std::int32_t{1}, nullptr, nullptr);
  // Follows a LogArgument, so it must add no location: the two expected ones come from the earlier
  // calls.
  stream.WithLocation("a.cpp", 7);
}

TEST_F(LoggingMock, PrintsOnlyLevelsThatTheConsolePasses) {
  ::testing::internal::CaptureStdout();
  ara::log::InitLogging("APP1", "mock", LogLevel::kWarn, ara::log::LogMode::kConsole, "");
  // The level limits only what is printed: both messages still reach newMessage, the quiet one
  // too.
  EXPECT_CALL(dlt, newMessage(_, _)).Times(2);
  logger.LogInfo() << "quiet";
  logger.LogError() << "loud";
  std::string const out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("quiet"), std::string::npos) << out;
  EXPECT_NE(out.find("[\x1b[31m  Error\x1b[0m] loud\n"), std::string::npos) << out;
  // The setting outlives the fixture, so it is changed here for the tests that follow.
  ara::log::InitLogging("APP1", "mock", LogLevel::kVerbose, ara::log::LogMode::kRemote, "");
}

TEST(LoggingMockTexts, NameLevelsAndTraceTypesInColour) {
  // Names are padded on the left to seven characters, the length of "Warning".
  EXPECT_EQ(LogLevelToString(LogLevel::kInfo), "\x1b[32m   Info\x1b[0m");
  EXPECT_EQ(LogLevelToString(LogLevel::kWarn), "\x1b[33mWarning\x1b[0m");
  EXPECT_EQ(LogLevelToString(static_cast<LogLevel>(9)), "");
  EXPECT_EQ(TraceTypeToString(ara::log::TraceType::kState), "\x1b[37m  State\x1b[0m");
  EXPECT_EQ(TraceTypeToString(static_cast<ara::log::TraceType>(0)), "");
  // The helper gives the digits alone; the "0x" seen in messages is not part of its result.
  EXPECT_EQ(mock::LogHex(std::uint16_t{0x1A}), "001A");
}

}  // namespace
