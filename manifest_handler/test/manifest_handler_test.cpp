/*
 * Exercises the handler through its public interface, on documents given as strings through
 * handler_of() or written to a scratch directory and found by name. The earlier tests cover
 * lookups, versions and missing or malformed documents; the later ones take away memory or stack.
 * Tests that run out of memory do so in a forked child and report by its exit status, so neither
 * the limit nor a crash reaches the test runner.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "orva_test/address_space.h"
#include "orva_test/small_stack.h"

#include "scratch_directory.h"
#include "tovo/kiv/config_manifest/manifest_handler.h"

using tovo::kiv::config_manifest::Manifest_handler;
using tovo::kiv::config_manifest::Version_compatibility;

namespace {
Manifest_handler handler_of(std::string const& text) {
  return Manifest_handler{std::make_shared<std::istringstream>(text)};
}

// The numbers sit at edges: 4294967295 is the greatest uint32 and too large for int32,
// 9007199254740993 is 2^53 + 1, which a double cannot hold, and 0.5 is exact in both float and
// double.
constexpr char const* manifest = R"({
  "config_version": {"text": "manifest", "major": 2, "minor": 3},
  "name": "demo", "count": -4, "limit": 4294967295, "big": 9007199254740993, "ratio": 0.5, "on": true,
  "e2e_profile_cfg": {}
})";
}  // namespace

TEST(ManifestHandler, AnswersTypedQueries) {
  auto const handler = handler_of(manifest);
  ASSERT_TRUE(handler.is_valid());
  EXPECT_EQ(handler.get_string("/name").value(), "demo");
  EXPECT_EQ(handler.get_int32("/count").value(), -4);
  EXPECT_EQ(handler.get_uint32("/limit").value(), 4294967295U);
  // A detour through double would give 9007199254740992 here.
  EXPECT_EQ(handler.get_int64("/big").value(), 9007199254740993);
  EXPECT_EQ(handler.get_uint64("/big").value(), 9007199254740993U);
  EXPECT_EQ(handler.get_float("/ratio").value(), 0.5F);
  EXPECT_EQ(handler.get_double("/ratio").value(), 0.5);
  EXPECT_EQ(handler.get_bool("/on").value(), true);
  // A value of another type counts as not found; text is not converted to a number.
  EXPECT_FALSE(handler.get_int32("/name").has_value());
  EXPECT_TRUE(handler.key_exists("/name"));
  // A JSON Pointer that is not empty begins with a slash, so the bare name finds nothing.
  EXPECT_FALSE(handler.key_exists("name"));
  EXPECT_TRUE(handler.has_e2e_configuration());
  EXPECT_FALSE(handler_of("{}").has_e2e_configuration());
  // A stream has no file behind it; the directory part is empty, which leaves the leading slash.
  EXPECT_EQ(handler.get_config_file_path().value(), "/json.:stream:");
  EXPECT_EQ(handler.get_platform_version().value(), "R19-03");
  EXPECT_EQ(handler.apply_prefix("/x"), "/x");
}

TEST(ManifestHandler, ChecksTheDeclaredVersion) {
  auto const handler = handler_of(manifest);
  using V = Manifest_handler::Config_version;
  EXPECT_EQ(handler.check_version_compatible(V{"manifest", 2, 1}), Version_compatibility::newer_minor);
  EXPECT_EQ(handler.check_version_compatible(V{"manifest", 2, 3}), Version_compatibility::compatible);
  EXPECT_EQ(handler.check_version_compatible(V{"manifest", 2, 9}), Version_compatibility::compatible);
  EXPECT_EQ(handler.check_version_compatible(V{"manifest", 3, 3}), Version_compatibility::incompatible);
  EXPECT_EQ(handler.check_version_compatible(V{"other", 2, 3}), Version_compatibility::incompatible);
  EXPECT_TRUE(handler.check_asr_version("manifest"));
  EXPECT_TRUE(handler.check_major_version("2"));
  EXPECT_FALSE(handler.check_major_version("02"));
  EXPECT_TRUE(handler.check_minor_version("3"));
  EXPECT_FALSE(handler.check_asr_version(""));

  // Zeros are still a declared version, so "0" matches below, whereas "{}" declares none and
  // matches nothing.
  auto const unversioned = handler_of(R"({"config_version":{"text":"","major":0,"minor":0}})");
  EXPECT_FALSE(unversioned.check_asr_version(""));
  EXPECT_TRUE(unversioned.check_major_version("0"));
  auto const none = handler_of("{}");
  EXPECT_EQ(none.check_version_compatible(V{"manifest", 2, 3}), Version_compatibility::incompatible);
  EXPECT_FALSE(none.check_major_version("2"));
}

TEST(ManifestHandler, WithoutADocumentNothingIsFound) {
  Scratch_directory scratch;
  for (std::string const name : {"", "orva_manifest_test_absent"}) {
    Manifest_handler const handler{name};
    EXPECT_FALSE(handler.is_valid()) << name;
    EXPECT_FALSE(handler.get_string("/name").has_value());
    // The empty pointer means the whole document, so false shows that there is none at all.
    EXPECT_FALSE(handler.key_exists(""));
    EXPECT_FALSE(handler.get_config_file_path().has_value());
    EXPECT_EQ(handler.check_version_compatible({"manifest", 2, 3}), Version_compatibility::incompatible);
    // The absent name still gets a loader, and with it the platform version; the empty name gets
    // neither.
    EXPECT_EQ(handler.get_platform_version().has_value(), !name.empty());
    try {
      static_cast<void>(handler.get_json());
      FAIL() << "did not throw";
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "Config Parser not initialized");
    }
  }
}

TEST(ManifestHandler, FindsItsManifestByName) {
  Scratch_directory scratch;
  auto const path = scratch.write("orva_manifest_test.json", manifest);
  Manifest_handler const handler{"orva_manifest_test"};
  ASSERT_TRUE(handler.is_valid());
  EXPECT_EQ(handler.get_config_file_path().value(), path);
  EXPECT_EQ(handler.get_string("/name").value(), "demo");
  // The manifest has a space after this colon and the search has none: get_json() writes the
  // document afresh in compact form.
  EXPECT_NE(handler.get_json().find("\"name\":\"demo\""), std::string::npos);
}

// Text that is not UTF-8, a lone surrogate escape and control characters make a manifest
// invalid; a pair of escapes is one character; of two members of one name the last holds.
TEST(ManifestHandler, ReadsOnlyWellFormedUnicodeAndTheLastOfTwoMembers) {
  // In order: a byte that UTF-8 never uses, an overlong slash, an encoded surrogate, a lone high
  // surrogate, a pair in the wrong order, and a raw control character.
  for (std::string const text : {"{\"a\":\"\xff\"}", "{\"a\":\"\xc0\xaf\"}", "{\"a\":\"\xed\xa0\x80\"}",
                                 R"({"a":"\ud800"})", R"({"a":"\udc00\ud800"})", "{\"a\":\"\x01\"}"}) {
    auto const handler = handler_of(text);
    EXPECT_FALSE(handler.is_valid()) << text;
    EXPECT_FALSE(handler.get_string("/a").has_value()) << text;
  }
  // 0x10000 + (0x3d << 10) + 0x200 is U+1F600, four bytes in UTF-8.
  EXPECT_EQ(handler_of(R"({"a":"\ud83d\ude00"})").get_string("/a").value(), "\xf0\x9f\x98\x80");
  auto const twice = handler_of(R"({"a":[1,2,3],"a":"last"})");
  EXPECT_EQ(twice.get_string("/a").value(), "last");
  EXPECT_EQ(twice.get_json(), R"({"a":"last"})");
}

TEST(ManifestHandler, MalformedOrDirectoryManifestsAreInvalid) {
  Scratch_directory scratch;
  scratch.write("orva_bad_manifest.json", "{\"a\":");
  scratch.write("orva_empty_manifest.json", "");
  std::filesystem::create_directories(scratch.path() / "orva_dir_manifest.json");
  // Nothing writes to this FIFO, so a blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo((scratch.path() / "orva_fifo_manifest.json").c_str(), 0600), 0);
  for (char const* name : {"orva_bad_manifest", "orva_empty_manifest", "orva_dir_manifest", "orva_fifo_manifest"}) {
    Manifest_handler const handler{name};
    EXPECT_FALSE(handler.is_valid()) << name;
    // The path depends on the document being found, not on its being valid.
    EXPECT_TRUE(handler.get_config_file_path().has_value()) << name;
    EXPECT_FALSE(handler.key_exists("")) << name;
  }
}

namespace {}  // namespace

// The JSON library's destructor takes memory for what a container holds: a manifest that
// cannot be read for want of memory, or one let go then, must not end the process.
TEST(ManifestHandler, ReadingOrLettingGoWithoutMemoryEndsNothing) {
#if defined(ORVA_SANITIZER)
  GTEST_SKIP() << "the sanitizers' shadow memory takes the address space";
#endif
  if (!std::string{ORVA_TEST_EMULATOR}.empty()) GTEST_SKIP() << "the emulator maps memory of its own";
  Scratch_directory scratch;
  std::string text = "{\"a\":[0";
  for (int i = 1; i < 200000; ++i)
    text += ",0";
  scratch.write("orva_large_manifest.json", text + "]}");
  pid_t const child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Read before the limit is set, and held by pointer so that reset() can destroy it while
    // memory is short.
    auto loaded = std::make_unique<Manifest_handler>("orva_large_manifest");
    if (!loaded->is_valid()) std::_Exit(4);
    orva_test::Address_space_limit const limit{0};
    if (!limit.set()) std::_Exit(3);
    Manifest_handler const unread{"orva_large_manifest"};
    loaded.reset();
    // _Exit skips destructors and exit handlers, which belong to the parent's test run. Status 3
    // means the limit was not set, 4 that the first read failed, 5 that the second one succeeded.
    std::_Exit(unread.is_valid() ? 5 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A call to std::terminate would end the child by a signal, and WEXITSTATUS has a meaning only
  // after a normal exit.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ManifestHandler, AssignmentsLetALargeManifestGoWithoutMemory) {
#if defined(ORVA_SANITIZER)
  GTEST_SKIP() << "the sanitizers' shadow memory takes the address space";
#endif
  if (!std::string{ORVA_TEST_EMULATOR}.empty()) GTEST_SKIP() << "the emulator maps memory of its own";
  std::string text = "{\"a\":[0";
  for (int i = 1; i < 2000000; ++i)
    text += ",0";
  text += "]}";
  pid_t const child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // All four handlers are built before the limit, so that only the assignments and the final
    // get_json() calls run under it.
    auto moved_into = handler_of(text);
    auto copied_into = handler_of(text);
    auto const small = handler_of("{\"b\":1}");
    auto other = handler_of("{}");
    orva_test::Address_space_limit const limit{0};
    if (!limit.set()) std::_Exit(3);
    // copied_into is the last handler holding its large document, so this assignment destroys it;
    // the move below does the same for moved_into.
    copied_into = small;
    moved_into = std::move(other);
    std::_Exit(copied_into.get_json() == "{\"b\":1}" && moved_into.get_json() == "{}" ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A manifest at the parser's nesting limit is read, copied, written and let go on a small
// stack.
TEST(ManifestHandler, AManifestAtTheNestingLimitNeedsLittleStack) {
  // 1023 objects around one empty array make 1024 levels.
  std::string text;
  for (int i = 0; i < 1023; ++i)
    text += "{\"a\":";
  text += "[]";
  text += std::string(1023, '}');
  std::string written, copied;
  bool valid = false;
  // 64 KiB over 1024 levels leaves 64 bytes a level, too little for ordinary recursion. The
  // results are kept outside and checked afterwards, off the small stack.
  orva_test::on_stack_of(std::size_t{64} * 1024, [&] {
    auto handler = handler_of(text);
    valid = handler.is_valid() && handler.key_exists("/a/a/a");
    written = handler.get_json();
    auto copy = handler;
    // The copy still holds the deep document, which is therefore let go at the end of the lambda,
    // also on the small stack.
    handler = handler_of("{}");
    copied = copy.get_json();
  });
  EXPECT_TRUE(valid);
  // The input has no spaces, so the compact output must equal it exactly.
  EXPECT_EQ(written, text);
  EXPECT_EQ(copied, text);
}
