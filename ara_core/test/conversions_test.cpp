/*
 * Checks the conversions between numbers and strings in both directions. Numbers must come out in
 * printf's format, and parsing must give the value, the consumed length and, on failure, an
 * exception whose text is the function's name. A successful parse must also leave errno alone.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "ara/core/string.h"

namespace {

TEST(ToString, FormatsAsPrintfDoes) {
  EXPECT_EQ(ara::core::to_string(-42), "-42");
  EXPECT_EQ(ara::core::to_string(-9000000000L), "-9000000000");
  EXPECT_EQ(ara::core::to_string(4000000000U), "4000000000");
  EXPECT_EQ(ara::core::to_string(18446744073709551615UL), "18446744073709551615");
  EXPECT_EQ(ara::core::to_string(1.5), "1.500000");
  EXPECT_EQ(ara::core::to_string(0.1F), "0.100000");
  // 1e300 has 301 digits before the point; the point and six decimals make 308.
  EXPECT_EQ(ara::core::to_string(1e300).size(), 308U);  // longer than any small buffer
}

// Folds the exception's type and its what() text into one string, so that a single comparison
// checks both. Any other exception type escapes and fails the test.
template <class F>
std::string failure_of(F convert) {
  try {
    convert();
  } catch (std::invalid_argument const& e) {
    return std::string{"invalid_argument "} + e.what();
  } catch (std::out_of_range const& e) {
    return std::string{"out_of_range "} + e.what();
  }
  return "none";
}

TEST(StringToNumber, ThrowsTheStandardExceptionsNamingTheFunction) {
  using ara::core::String;
  // One more than the largest 32-bit int.
  EXPECT_EQ(failure_of([] { ara::core::stoi(String{"2147483648"}); }), "out_of_range stoi");
  EXPECT_EQ(failure_of([] { ara::core::stoi(String{"x"}); }), "invalid_argument stoi");
  EXPECT_EQ(failure_of([] { ara::core::stol(String{""}); }), "invalid_argument stol");
  EXPECT_EQ(failure_of([] { ara::core::stoll(String{"99999999999999999999"}); }), "out_of_range stoll");
  EXPECT_EQ(failure_of([] { ara::core::stoul(String{"-"}); }), "invalid_argument stoul");
  EXPECT_EQ(failure_of([] { ara::core::stoull(String{"99999999999999999999"}); }), "out_of_range stoull");
  EXPECT_EQ(failure_of([] { ara::core::stof(String{"1e99"}); }), "out_of_range stof");
  EXPECT_EQ(failure_of([] { ara::core::stod(String{"z"}); }), "invalid_argument stod");
  EXPECT_EQ(failure_of([] { ara::core::stold(String{"."}); }), "invalid_argument stold");
}

TEST(StringToNumber, GivesTheValueAndTheConsumedLength) {
  // The leading space counts as consumed: one space and two digits make 3, and parsing stops at
  // the x.
  std::size_t position = 0;
  EXPECT_EQ(ara::core::stol(ara::core::String{" 12x"}, &position), 12);
  EXPECT_EQ(position, 3U);
  EXPECT_EQ(ara::core::stoi(ara::core::String{"ff"}, nullptr, 16), 255);
  // Base 0 takes the base from the prefix, so 0x10 is read as hexadecimal.
  EXPECT_EQ(ara::core::stoul(ara::core::String{"0x10"}, nullptr, 0), 16U);
  EXPECT_DOUBLE_EQ(ara::core::stold(ara::core::String{"2.5"}), 2.5);
  // The text ends at its first NUL.
  EXPECT_EQ(ara::core::stoi(ara::core::String{std::string("7\0"
                                                          "8",
                                                          3)},
                            &position),
            7);
  EXPECT_EQ(position, 1U);
}

TEST(StringToNumber, LeavesErrnoAsItWasAfterASuccess) {
  // EINTR is a marker: a conversion that cleared errno to detect overflow and did not put it back
  // would leave 0.
  errno = EINTR;
  EXPECT_EQ(ara::core::stoi(ara::core::String{"5"}), 5);
  EXPECT_EQ(errno, EINTR);
}

}  // namespace
