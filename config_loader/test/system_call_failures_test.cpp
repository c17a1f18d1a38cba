// The configuration search when the system calls under it fail: glob, the working
// directory and the executable's path, scripted through the OS-call mocks.
#include <glob.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "tovo/kiv/configuration/config_loader.h"
#include "tovo/kiv/configuration/glob_wrapper.h"
#include "tovo/osal/mock/file.h"
#include "tovo/osal/mock/stat.h"
#include "tovo/osal/mock/unistd.h"

namespace {

namespace cfg = tovo::kiv::configuration;
namespace mock = tovo::osal::mock;
using testing::_;
using testing::Return;
using testing::StrEq;

/// Every search finds nothing; the patterns asked for are kept in order.
class Glob_recorder {
 public:
  // The action captures this, so the patterns land in the member below. They can be read as soon
  // as a loader has been made, because the search runs inside make_config_loader.
  Glob_recorder() {
    ON_CALL(glob_, glob(_, _, _, _)).WillByDefault([this](char const* pattern, int, auto, glob_t*) {
      patterns.emplace_back(pattern);
      return GLOB_NOMATCH;
    });
  }
  // Declared before the mock, and so destroyed after it: the mock's action writes here.
  std::vector<std::string> patterns;

 private:
  testing::NiceMock<mock::Glob> glob_;
};

/// The configured directory is "conf", the working directory cannot be read and the
/// program is /opt/bin/prog.
class Without_working_directory : public testing::Test {
 protected:
  Without_working_directory() {
    ON_CALL(stdlib_, getenv(StrEq("TALV_ORVA_GENERAL_CONFIG_PATH"))).WillByDefault(Return(configured_));
    // The buffer's content is undefined after a failure: a stale text must not be used.
    ON_CALL(unistd_, getcwd(_, _)).WillByDefault([](char* buffer, unsigned long size) -> char* {
      // Leaves a plausible path in the buffer although the call fails. Code that ignored the null
      // result would search "/stale/app*.json", and the recorded patterns would show it.
      std::strncpy(buffer, "/stale", size);
      errno = ERANGE;
      return nullptr;
    });
    ON_CALL(process_, get_executable_path()).WillByDefault(Return("/opt/bin/prog"));
  }

  Glob_recorder glob;

 private:
  // Four characters and the terminator. It is a writable array because getenv returns a pointer to
  // non-const char.
  char configured_[5] = "conf";
  testing::NiceMock<mock::Stdlib> stdlib_;
  testing::NiceMock<mock::Unistd> unistd_{true};
  testing::NiceMock<mock::Process> process_;
};

TEST(GlobWrapper, ASearchThatFailsReportsNothingAndFreesNothing) {
  char path[] = "/etc/app.json";
  char* paths[] = {path, nullptr};
  for (int const code : {GLOB_NOMATCH, GLOB_ABORTED, GLOB_NOSPACE}) {
    // A new mock for each code, so its expectations are verified at the end of each round.
    mock::Glob glob;
    EXPECT_CALL(glob, glob(StrEq("/etc/*.json"), GLOB_NOSORT, nullptr, _))
        .WillOnce([&](char const*, int, auto, glob_t* found) {
          // The result claims one match, so a wrapper that went by gl_pathc instead of the return
          // code would report "/etc/app.json". It would also be wrong to pass this array to
          // globfree, as glob did not allocate it.
          found->gl_pathc = 1;  // what a failed search may have left behind
          found->gl_pathv = paths;
          return code;
        });
    EXPECT_CALL(glob, globfree(_)).Times(0);
    std::vector<std::string> reported;
    cfg::Glob_wrapper{}.match_glob_pattern("/etc/*.json", [&](std::string const& p) { reported.push_back(p); });
    EXPECT_TRUE(reported.empty()) << code;
  }
}

TEST(GlobWrapper, ReportsMatchesInTheSystemsOrderThenFreesTheResultOnce) {
  // "/b" comes before "/a" on purpose: a wrapper that sorted the matches would fail the comparison
  // at the end.
  char first[] = "/b/x.json";
  char second[] = "/a/y.json";
  char* paths[] = {first, second, nullptr};
  glob_t* handed_out = nullptr;
  mock::Glob glob;
  EXPECT_CALL(glob, glob(StrEq("/*/*.json"), GLOB_NOSORT, nullptr, _))
      .WillOnce([&](char const*, int, auto, glob_t* found) {
        handed_out = found;
        found->gl_pathc = 2;
        found->gl_pathv = paths;
        return 0;
      });
  // The predicate compares addresses, so the very structure that glob filled has to be released,
  // not a copy. It captures handed_out by reference because the pointer is still null here and is
  // set only when glob runs.
  EXPECT_CALL(glob, globfree(testing::Truly([&](glob_t* g) { return g == handed_out; }))).Times(1);
  std::vector<std::string> reported;
  cfg::Glob_wrapper{}.match_glob_pattern("/*/*.json", [&](std::string const& p) { reported.push_back(p); });
  EXPECT_EQ(reported, (std::vector<std::string>{"/b/x.json", "/a/y.json"}));
}

TEST_F(Without_working_directory, TheApplicationSearchGoesOnInTheOtherDirectories) {
  auto loader = cfg::make_config_loader("app");
  ASSERT_NE(loader, nullptr);
  // The configured directory comes before the executable's, and the unreadable working directory
  // adds no pattern instead of ending the search.
  EXPECT_EQ(glob.patterns, (std::vector<std::string>{"conf/app*.json", "/opt/bin/app*.json"}));
  auto const found = loader->get_configuration();
  ASSERT_FALSE(found.HasValue());
  EXPECT_EQ(found.Error().Value(), 1);
}

TEST_F(Without_working_directory, AServiceWithoutAConfigPathSearchesNothing) {
  char program[] = "prog";
  char* argv[] = {program, nullptr};
  int argc = 1;
  auto loader = cfg::make_config_loader("svc", argc, argv);
  EXPECT_TRUE(glob.patterns.empty());
  EXPECT_FALSE(loader->get_configuration().HasValue());
  EXPECT_TRUE(loader->get_configuration_list().empty());
  // argc is passed by reference and comes back changed: the program name alone leaves 0.
  EXPECT_EQ(argc, 0);
}

TEST_F(Without_working_directory, AConfigPathWithoutDirectoryIsTakenFromTheCurrentOne) {
  char program[] = "prog";
  char option[] = "--config";
  char file[] = "c.json";
  char* argv[] = {program, option, file, nullptr};
  int argc = 3;
  auto loader = cfg::make_config_loader("svc", argc, argv);
  // The option's value is used as the whole pattern, with no "*" added and no search in "conf" or
  // "/opt/bin". Only "./" is put in front, which gives the path the slash it needs to be split.
  EXPECT_EQ(glob.patterns, std::vector<std::string>{"./c.json"});
}

TEST(ConfigSearch, AnUnreadableExecutablePathIsLeftOutOfTheSearch) {
  Glob_recorder glob;
  testing::NiceMock<mock::Stdlib> stdlib;  // the variable is unset
  testing::NiceMock<mock::Unistd> unistd{true};
  ON_CALL(unistd, getcwd(_, _)).WillByDefault([](char* buffer, unsigned long size) {
    return std::strncpy(buffer, "/w", size);
  });
  // Neither text contains a slash, so there is no directory to take from it. Only the working
  // directory "/w" remains, giving "/w/app*.json".
  for (char const* executable : {"", "prog"}) {
    testing::NiceMock<mock::Process> process;
    ON_CALL(process, get_executable_path()).WillByDefault(Return(executable));
    // The recorder outlives the rounds, so the patterns of the previous one must go first.
    glob.patterns.clear();
    auto loader = cfg::make_config_loader("app");
    EXPECT_EQ(glob.patterns, std::vector<std::string>{"/w/app*.json"}) << executable;
  }
}

TEST(ConfigSearch, AnExceptionDuringTheSearchReachesTheCaller) {
  mock::Glob glob;
  // Throws from inside the search to show that make_config_loader neither swallows the exception
  // nor turns it into a "not found" result.
  EXPECT_CALL(glob, glob(_, _, _, _)).WillOnce([](char const*, int, auto, glob_t*) -> int { throw std::bad_alloc{}; });
  EXPECT_THROW(cfg::make_config_loader("/etc/app"), std::bad_alloc);
}

}  // namespace
