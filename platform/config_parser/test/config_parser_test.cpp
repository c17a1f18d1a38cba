/*
 * Exercises Config_parser through its public interface on literal and generated documents. The
 * first tests feed text through parser_of() and probe getters at and just past their limits. The
 * last two bound resources instead: one works on a 64 KiB stack, the other forks a child that
 * limits its address space before replacing large documents and reports through its exit code.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "orva_test/address_space.h"
#include "orva_test/small_stack.h"

#include "tovo/kiv/configuration/config_parser.h"

using tovo::kiv::configuration::Config_parser;

namespace {
Config_parser parser_of(std::string const& text) {
  std::istringstream in{text};
  return Config_parser{in};
}
}  // namespace

TEST(ConfigParser, TypedValuesWithinTheirRange) {
  auto parser = parser_of(R"({"s":"x","i":-5,"u":4294967295,"big":4294967296,"f":1.5,"b":true,"a":[7]})");
  ASSERT_TRUE(parser.is_valid());
  EXPECT_EQ(parser.get_string_value("/s").value(), "x");
  EXPECT_FALSE(parser.get_string_value("/i").has_value());
  EXPECT_EQ(parser.get_int32_value("/i").value(), -5);
  EXPECT_FALSE(parser.get_uint32_value("/i").has_value());
  // 4294967295 is the largest uint32; "/big" is one more, so it only fits the 64-bit getters.
  EXPECT_EQ(parser.get_uint32_value("/u").value(), 4294967295U);
  EXPECT_FALSE(parser.get_int32_value("/u").has_value());
  EXPECT_FALSE(parser.get_uint32_value("/big").has_value());
  EXPECT_EQ(parser.get_int64_value("/big").value(), 4294967296);
  EXPECT_EQ(parser.get_uint64_value("/big").value(), 4294967296U);
  EXPECT_FALSE(parser.get_uint64_value("/i").has_value());
  EXPECT_FALSE(parser.get_int32_value("/f").has_value());
  EXPECT_EQ(parser.get_float_value("/f").value(), 1.5F);
  EXPECT_EQ(parser.get_double_value("/i").value(), -5.0);
  EXPECT_EQ(parser.get_bool_value("/b").value(), true);
  EXPECT_FALSE(parser.get_bool_value("/i").has_value());
  EXPECT_EQ(parser.get_int32_value("/a/0").value(), 7);
  EXPECT_TRUE(parser.key_exists("/a/0"));
  // In turn: an index past the end, a leading zero, a non-numeric index, an absent member, a
  // pointer without its leading slash, and an escape other than ~0 or ~1.
  for (char const* key : {"/a/1", "/a/01", "/a/x", "/missing", "s", "/s~2"}) {
    EXPECT_FALSE(parser.key_exists(key)) << key;
    EXPECT_FALSE(parser.get_string_value(key).has_value()) << key;
  }
  EXPECT_FALSE(parser_of(R"({"f":1e300})").get_float_value("/f").has_value());
}

TEST(ConfigParser, MalformedTextMakesItInvalidWithoutThrowing) {
  // One level above the limit of 1024, with balanced brackets, so that only the depth can be the
  // reason for refusal.
  std::string const deep = std::string(1025, '[') + std::string(1025, ']');
  // The explicit length 4 keeps the NUL and the x; as a plain C string the text would end after
  // "{}" and be valid.
  for (std::string const& text : {std::string{""}, std::string{"{"}, std::string{"{} x"}, std::string("{}\0x", 4), deep,
                                  std::string(200000, '[')}) {
    auto parser = parser_of(text);
    EXPECT_FALSE(parser.is_valid()) << text.size();
    EXPECT_FALSE(parser.key_exists(""));
    EXPECT_EQ(parser.get_json(), "");
  }
  // Reading a directory as a file fails, which stands for a read error.
  std::ifstream directory{"."};
  EXPECT_FALSE(Config_parser{directory}.is_valid());
}

TEST(ConfigParser, DeclaredVersionAndPlatformRelease) {
  auto parser = parser_of(R"({"config_version":{"text":"manifest","major":2,"minor":1}})");
  auto version = parser.get_config_version();
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->text, "manifest");
  EXPECT_EQ(version->major, 2);
  EXPECT_EQ(version->minor, 1);
  // The library's objects keep their keys sorted, so "text" comes last although it was written
  // first.
  EXPECT_EQ(parser.get_json(), R"({"config_version":{"major":2,"minor":1,"text":"manifest"}})");
  EXPECT_FALSE(parser_of(R"({"config_version":{"text":"m","major":256,"minor":1}})").get_config_version());
  EXPECT_FALSE(parser_of("{}").get_config_version());
  EXPECT_EQ(Config_parser::get_autosar_version().value(), ORVA_TEST_FLAVOUR == 1903 ? "R19-03" : "R20-11");
}

namespace {
// Opens `depth` levels and closes them again: nested("[", "]", 2) gives "[[]]".
std::string nested(char const* open, char const* close, std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i)
    text += open;
  for (std::size_t i = 0; i < depth; ++i)
    text += close;
  return text;
}
}  // namespace

// The parser admits 1024 levels; what it admits it copies, writes and lets go on a small
// stack.
TEST(ConfigParser, ADocumentAtTheNestingLimitNeedsLittleStack) {
  // Each object opening is 5 characters long, so offset 5 * 1023 is the spot after the innermost
  // colon, where the 1 supplies the missing value.
  for (std::string const& text :
       {nested("[", "]", 1024), nested(R"({"a":)", "}", 1023).insert(std::size_t{5} * 1023, "1")}) {
    // The results live outside the lambda so that the comparisons run on the normal stack.
    std::string written, copied, assigned;
    bool valid = false;
    orva_test::on_stack_of(std::size_t{64} * 1024, [&] {
      auto parser = parser_of(text);
      valid = parser.is_valid();
      written = parser.get_json();
      Config_parser copy{parser};
      copied = copy.get_json();
      // Starts with a document of its own, so that the assignments have something to replace; the
      // second one replaces a document at the nesting limit.
      auto other = parser_of("[1]");
      other = copy;
      other = std::move(copy);
      assigned = other.get_json();
    });
    EXPECT_TRUE(valid);
    EXPECT_EQ(written, text);
    EXPECT_EQ(copied, text);
    EXPECT_EQ(assigned, text);
  }
}

namespace {}  // namespace

// The JSON library's destructor takes memory as large as a container: a parser that
// replaces a large document must let it go without.
TEST(ConfigParser, AssignmentsLetALargeDocumentGoWithoutMemory) {
#if defined(ORVA_SANITIZER)
  GTEST_SKIP() << "the sanitizers' shadow memory takes the address space";
#endif
  if (!std::string{ORVA_TEST_EMULATOR}.empty()) GTEST_SKIP() << "the emulator maps memory of its own";
  // One 0 here and 1999999 in the loop make two million elements.
  std::string text = "[0";
  for (int i = 1; i < 2000000; ++i)
    text += ",0";
  text += "]";
  // The limit is set in a child process so that it cannot starve the tests that follow.
  pid_t const child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // All parsing happens before the limit is set; after it, only the assignments and the small
    // get_json() calls need to succeed.
    auto moved_into = parser_of(text);
    auto copied_into = parser_of(text);
    auto small = parser_of("[1]");
    auto other = parser_of("{}");
    orva_test::Address_space_limit const limit{std::size_t{4} << 20};
    if (!limit.set()) std::_Exit(3);
    // Both assignments discard a two-million-element document, once by copy and once by move.
    copied_into = small;
    moved_into = std::move(other);
    // _Exit skips destructors and the test framework's shutdown in the child. Status 3 means that
    // the limit could not be set, 4 that a parser holds the wrong document.
    std::_Exit(copied_into.get_json() == "[1]" && moved_into.get_json() == "{}" ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // An exception escaping the noexcept move assignment would terminate the child by a signal, so
  // this is checked before the exit status is read.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
