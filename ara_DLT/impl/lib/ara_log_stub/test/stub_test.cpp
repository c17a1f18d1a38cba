#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <limits>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ara/log/logging.h"

namespace {

using ara::log::LogLevel;
using ara::log::LogMode;

/// What the console-printing library prints while `body` runs.
std::string printed(std::function<void()> const& body) {
  ::testing::internal::CaptureStdout();
  body();
  return ::testing::internal::GetCapturedStdout();
}

class Test_domain final : public tovo::core::ErrorDomain {
 public:
  constexpr Test_domain() : ErrorDomain{0x1234} {}
  char const* Name() const noexcept override { return "Core"; }
  char const* Message(CodeType) const noexcept override { return ""; }
  [[noreturn]] void ThrowAsException(tovo::core::Error_code const&) const noexcept(false) override { throw 0; }
};
Test_domain const test_domain;

TEST(ConsoleStub, PrintsTheHeadAndEachArgumentAfterOneBlank) {
  auto& logger = ara::log::CreateLogger("CTX", "ctx");
  std::string const line = printed([&] {
    logger.LogInfo() << std::uint8_t{65} << std::uint16_t{65} << ara::log::LogHex32{255} << std::int32_t{-3} << "text"
                     << static_cast<char const*>(nullptr) << true;
  });
  std::regex const layout{"[0-9]+ T[0-9]+ \\[\x1b\\[34mInfo\x1b\\[0m\\]  A 65 255 -3 text  1\n"};
  EXPECT_TRUE(std::regex_match(line, layout)) << line;
}

TEST(ConsoleStub, PrintsEachArgumentTypeInItsOwnForm) {
  auto& logger = ara::log::CreateLogger("CTX", "ctx");
  char const raw[] = {'r', 'a', 'w', '!'};
  std::string const line = printed([&] {
    logger.LogInfo() << false << std::int8_t{66} << std::int16_t{-7} << std::uint32_t{4000000000U}
                     << std::numeric_limits<std::uint64_t>::max() << std::numeric_limits<std::int64_t>::min() << 1.5F
                     << 0.25 << ara::core::StringView{"abcdef", 2} << ara::log::LogRawBuffer{raw, 3}
                     << ara::log::LogRawBuffer{nullptr, 3} << ara::log::LogHex8{0x43} << ara::log::LogHex16{0x1A}
                     << ara::log::LogHex64{0x100000000} << ara::log::LogBin8{0x44} << ara::log::LogBin16{5};
  });
  EXPECT_NE(line.find("]  0 B -7 4000000000 18446744073709551615 -9223372036854775808 1.5 0.25 ab raw  C 26 "
                      "4294967296 D 5\n"),
            std::string::npos)
      << line;
}

TEST(ConsoleStub, StreamsLevelsAndErrorCodesAsText) {
  auto& logger = ara::log::CreateLogger("CTX", "ctx");
  std::string const line = printed([&] {
    auto stream = logger.LogWarn();
    stream << LogLevel::kInfo << static_cast<LogLevel>(9) << tovo::core::Error_code{22, test_domain};
  });
  EXPECT_NE(line.find("]  Info \x09 Core : 22\n"), std::string::npos) << line;
}

TEST(ConsoleStub, PrintsTheInitialisationBanner) {
  std::string const out = printed(
      [] { ara::log::InitLogging("APP1", "demo", LogLevel::kWarn, LogMode::kFile | LogMode::kConsole, "/tmp"); });
  EXPECT_EQ(out,
            "\x1b[34mApp logging framework\x1b[0m with appId: \x1b[34mAPP1\x1b[0m, appDescription: \x1b[34mdemo\x1b[0m,"
            " appDefLogLevel: \x1b[34mWarn\x1b[0m, LogMode: , directoryPath: \x1b[34m/tmp\x1b[0minitialized\n");
  EXPECT_TRUE(ara::log::IsLogEnabled(LogLevel::kOff));
}

TEST(ConsoleStub, EndsTheLineOfAMovedFromStreamToo) {
  auto& logger = ara::log::CreateLogger("CTX", "ctx");
  std::string const out = printed([&] {
    auto first = logger.LogError();
    auto second = std::move(first);
    second << "moved";
  });
  EXPECT_EQ(out.substr(out.size() - 8), " moved\n\n") << out;
}

#if ORVA_TEST_FLAVOUR == 2011
TEST(ConsoleStub, AddsTheLocationOnlyBeforeTheFirstArgument) {
  auto& logger = ara::log::CreateLogger("CTX", "ctx");
  std::string const out = printed([&] {
    logger.LogInfo().WithLocation("a.cpp", 7) << "x";
    logger.LogInfo() << "y" << ara::core::Span<ara::core::Byte const>{};
    auto stream = logger.LogInfo();
    stream.LogData(std::int32_t{1});
    stream.WithLocation("b.cpp", 8);
    stream << "z";
    stream.WithLocation("c.cpp", 9);
  });
  EXPECT_NE(out.find("]  a.cpp : 7 x\n"), std::string::npos) << out;
  EXPECT_NE(out.find("]  y\n"), std::string::npos) << out;
  EXPECT_NE(out.find("]  1 b.cpp : 8 z\n"), std::string::npos) << out;
}

TEST(ConsoleStub, PrintsTheLoggerBannerAndTheHeadsOfModeledAndTraceMessages) {
  std::string const out = printed([] {
    ara::log::Logger const logger{"ID", "desc", LogLevel::kDebug};
    ara::log::LogStream{LogLevel::kWarn, logger, 7U, "n", false} << "x";
    ara::log::LogStream{ara::log::TraceType::kState, logger, 8U, "t", false};
  });
  std::regex const layout{
      "\x1b\\[34mLogger\x1b\\[0m with ctxId: \x1b\\[34mID\x1b\\[0m, ctxDescription: \x1b\\[34mdesc\x1b\\[0m, "
      "ctxDefLogLevel: \x1b\\[32mDebug\x1b\\[0m created\n"
      "[0-9]+ T[0-9]+ \\[\x1b\\[34mWarn\x1b\\[0m\\] \\[7\\] \\[n\\]  x\n"
      "[0-9]+ T[0-9]+ \\[\x1b\\[34mState\x1b\\[0m\\] \\[8\\] \\[t\\] \n"};
  EXPECT_TRUE(std::regex_match(out, layout)) << out;
}

TEST(ConsoleStub, NumbersEachThreadOncePerKindOfMessage) {
  auto& logger = ara::log::CreateLogger("CTX", "ctx");
  auto plain = [&] { logger.LogInfo(); };
  auto modeled = [&] { ara::log::LogStream{LogLevel::kInfo, logger, 1U, "m", false}; };
  // The threads stay alive to the end, so that none reuses the identity of another.
  std::promise<void> finish;
  std::shared_future<void> const finished = finish.get_future().share();
  auto run = [&](std::function<void()> const& body) {
    std::promise<void> logged;
    auto done = logged.get_future();
    std::thread thread{[&body, &logged, finished] {
      body();
      logged.set_value();
      finished.wait();
    }};
    done.wait();
    return thread;
  };
  std::string const out = printed([&] {
    std::vector<std::thread> threads;
    threads.push_back(run([&] {
      plain();
      modeled();
    }));
    threads.push_back(run(modeled));
    threads.push_back(run(plain));
    finish.set_value();
    for (auto& thread : threads)
      thread.join();
    plain();
    plain();
  });
  std::vector<unsigned long> numbers;
  std::regex const thread_number{" T([0-9]+) "};
  for (std::sregex_iterator it{out.begin(), out.end(), thread_number}, end; it != end; ++it)
    numbers.push_back(std::stoul((*it)[1]));
  // A thread that has ended may pass its identity, and so its number, to a later one;
  // threads alive together never share a number of one kind.
  ASSERT_EQ(numbers.size(), 6U) << out;
  EXPECT_NE(numbers[1], numbers[2]) << out;
  EXPECT_NE(numbers[0], numbers[3]) << out;
  EXPECT_EQ(numbers[4], numbers[5]) << out;
}

TEST(ConsoleStub, PrintsNamedArguments) {
  auto& logger = ara::log::CreateLogger("CTX", "ctx");
  std::byte const bytes[] = {std::byte{0x01}, std::byte{0xab}};
  std::string const out = printed([&] {
    auto stream = logger.LogInfo();
    stream.LogArgument(std::int32_t{42}, "speed", "km/h");
    stream.LogArgument(true, "on", "unit");
    stream.LogArgument(ara::core::StringView{"abcdef", 3}, nullptr, nullptr);
    stream.LogArgument(ara::core::Span<ara::core::Byte const>{bytes, 2}, "raw", nullptr);
    stream.LogArgument(ara::core::Span<ara::core::Byte const>{}, "none", nullptr);
  });
  EXPECT_NE(out.find("]  speed: 42 km/h on: 1 abc raw: \"01'ab\"  none: \" \n"), std::string::npos) << out;
}

TEST(ConsoleStub, PrintsNamedAndDataArgumentsOfEveryType) {
  auto& logger = ara::log::CreateLogger("CTX", "ctx");
  std::string const out = printed([&] {
    auto stream = logger.LogInfo();
    stream.LogArgument(std::uint8_t{65}, "u8", "b");
    stream.LogArgument(std::int8_t{66}, nullptr, nullptr);
    stream.LogArgument(std::uint64_t{7}, "u64", nullptr);
    stream.LogArgument(std::int16_t{-2}, "i16", "m");
    stream.LogArgument(2.5F, "f", "s");
    stream.LogArgument(-0.5, "d", "g");
    stream.LogArgument(static_cast<char const*>(nullptr), "null", "unit");
    stream.LogArgument(std::string{"str"}, "s", "unit");
  });
  EXPECT_NE(out.find("]  u8: A b B u64: 7 i16: -2 m f: 2.5 s d: -0.5 g null:  s: str\n"), std::string::npos) << out;

  std::string const data = printed([&] {
    auto stream = logger.LogInfo();
    stream.LogData(true);
    stream.LogData(std::uint8_t{65});
    stream.LogData(std::int8_t{66});
    stream.LogData(std::uint16_t{16});
    stream.LogData(std::uint32_t{32});
    stream.LogData(std::uint64_t{64});
    stream.LogData(std::int16_t{-16});
    stream.LogData(std::int32_t{-32});
    stream.LogData(std::int64_t{-64});
    stream.LogData(0.75F);
    stream.LogData(1e300);
    stream.LogData(static_cast<char const*>(nullptr));
    stream.LogData("t");
    stream.WithLocation("a.cpp", 1);
  });
  EXPECT_NE(data.find("]  1 A B 16 32 64 -16 -32 -64 0.75 1e+300  t a.cpp : 1\n"), std::string::npos) << data;
}
#endif

}  // namespace
