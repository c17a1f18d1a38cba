/*
 * Tests the way from a file name pattern to a readable configuration. Configuration_provider
 * searches through a Glob_wrapper, splits a match into directory, base name and extension, and
 * hands back Config_stream objects, which text_of reads. The file system tests run on real files
 * below a Scratch_directory. They expect an error result where no pattern matches, but a stream in
 * the failed state where a match exists and cannot be read. The remaining tests build
 * Config_stream straight from a caller's stream, or check the error domain.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "config_text.h"
#include "scratch_directory.h"
#include "tovo/kiv/configuration/configuration_provider.h"

namespace cfg = tovo::kiv::configuration;

TEST(ConfigurationProvider, ParseUriSplitsAtTheLastSlashAndDot) {
  struct Case {
    char const* path;
    bool accepted;
    char const* directory;
    char const* base_name;
    char const* extension;
  };
  // The directory ends at the last slash and the extension starts at the last dot behind it, and a
  // path needs both. So "conf.d/app" is refused: its only dot lies before the slash. An empty base
  // name or extension is accepted, and a file directly under the root keeps "/" as its directory.
  Case const cases[] = {
      {"conf/app.json", true, "conf", "app", "json"},
      {"/app.json", true, "/", "app", "json"},
      {"conf/.json", true, "conf", "", "json"},
      {"conf/app.", true, "conf", "app", ""},
      {"conf/app.tar.gz", true, "conf", "app.tar", "gz"},
      {"app.json", false, "", "", ""},
      {"conf/app", false, "", "", ""},
      {"conf.d/app", false, "", "", ""},
  };
  for (auto const& c : cases) {
    auto metadata = cfg::Configuration_provider::parse_uri(c.path);
    ASSERT_EQ(metadata.has_value(), c.accepted) << c.path;
    // A refused path leaves the optional empty, so it must not be dereferenced below.
    if (!c.accepted) continue;
    EXPECT_EQ(metadata->directory, c.directory) << c.path;
    EXPECT_EQ(metadata->base_name, c.base_name) << c.path;
    EXPECT_EQ(metadata->extension, c.extension) << c.path;
  }
}

TEST(ConfigurationProvider, LoadsTheFirstPatternThatMatches) {
  Scratch_directory scratch;
  auto const dir = scratch.path().string();
  scratch.write("b/app.json", "b");
  cfg::Glob_wrapper const glob;
  cfg::Configuration_provider provider{glob};
  // The directory "a" does not exist, so the first pattern matches nothing and the search has to
  // go on to the second.
  auto found = provider.load_configuration({dir + "/a/*.json", dir + "/b/*.json"});
  ASSERT_TRUE(found.HasValue());
  EXPECT_EQ(found.Value().get_metadata().directory, dir + "/b");
  EXPECT_EQ(text_of(found.Value()), "b");
  EXPECT_EQ(text_of(found.Value()), "b");  // rewound for the next reader

  // An empty pattern list and a pattern without a match must end in the same error.
  for (auto const& patterns : {std::vector<std::string>{}, std::vector<std::string>{dir + "/none*.json"}}) {
    auto missing = provider.load_configuration(patterns);
    ASSERT_FALSE(missing.HasValue());
    EXPECT_EQ(missing.Error().Value(), 1);
    EXPECT_STREQ(missing.Error().Domain().Name(), "Configuration loader");
    EXPECT_EQ(std::string{missing.Error().Message().data()}, "Configuration not found");
  }
}

TEST(ConfigurationProvider, LoadsEveryAcceptedMatch) {
  Scratch_directory scratch;
  scratch.write("s/one.json", "1");
  scratch.write("s/two.json", "2");
  std::filesystem::create_directories(scratch.path() / "s" / "noext");
  cfg::Glob_wrapper const glob;
  cfg::Configuration_provider provider{glob};
  auto streams = provider.load_configurations(scratch.path().string() + "/s/*");
  std::vector<std::string> texts;
  texts.reserve(streams.size());
  for (auto const& s : streams)
    texts.push_back(text_of(s));
  // The wrapper asks glob for unsorted results, so the order of the streams depends on the file
  // system.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "2"}));
}

TEST(ConfigurationProvider, AnUnreadableMatchGivesAFailedStream) {
  Scratch_directory scratch;
  // The link's target does not exist, yet the pattern still matches the link's own name. The
  // result therefore holds a value, and the failure shows only in its stream.
  std::filesystem::create_symlink(scratch.path() / "nowhere", scratch.path() / "dangling.json");
  cfg::Glob_wrapper const glob;
  cfg::Configuration_provider provider{glob};
  auto found = provider.load_configuration({scratch.path().string() + "/*.json"});
  ASSERT_TRUE(found.HasValue());
  auto& stream = found.Value().get_stream();
  EXPECT_FALSE(stream.good());
  EXPECT_EQ(stream.get(), std::char_traits<char>::eof());
}

// A file whose text does not fit in the memory left is one failed configuration; the
// search goes on to the others.
TEST(ConfigurationProvider, AMatchTooLargeForMemoryGivesAFailedStream) {
#if defined(ORVA_SANITIZER)
  GTEST_SKIP() << "the sanitizers' shadow memory takes the address space";
#endif
  if (!std::string{ORVA_TEST_EMULATOR}.empty()) GTEST_SKIP() << "the emulator maps memory of its own";
  Scratch_directory scratch;
  auto const dir = scratch.path().string();
  scratch.write("small.json", "1");
  scratch.write("large.json", "");
  // 256 << 20 is 268435456 bytes, far more than the 16 MiB of headroom the child gets below.
  std::filesystem::resize_file(scratch.path() / "large.json", std::uintmax_t{256} << 20U);  // sparse
  // The limit on the address space is set in a child process, so that it cannot starve the tests
  // that run afterwards.
  pid_t const child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ifstream status{"/proc/self/status"};
    std::string line;
    while (std::getline(status, line) && line.rfind("VmSize:", 0) != 0) {
    }
    // Dropping the seven characters of "VmSize:" leaves the number, which the kernel gives in kB;
    // stoul skips the blanks before it and stops at the unit. With 20000 kB the limit is 20000 *
    // 1024 + 16777216 = 37257216 bytes.
    auto const bytes = static_cast<rlim_t>(std::stoul(line.substr(7))) * 1024 + (rlim_t{16} << 20U);
    rlimit const limit{bytes, bytes};
    // Each check in the child has its own exit status, which the parent's last expectation prints.
    // _Exit runs no destructors, so the child does not remove the scratch directory that the
    // parent still owns.
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    cfg::Glob_wrapper const glob;
    cfg::Configuration_provider provider{glob};
    auto streams = provider.load_configurations(dir + "/*.json");
    if (streams.size() != 2) std::_Exit(4);
    for (auto const& s : streams) {
      bool const large = s.get_metadata().base_name == "large";
      // Exactly the large file must have failed and read as empty, while the small one keeps its
      // text whichever of the two is loaded first.
      if (large != s.get_stream().fail() || text_of(s) != (large ? "" : "1")) std::_Exit(5);
    }
    std::_Exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal, for example after an uncaught bad_alloc, has no exit status to
  // compare.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Neither a FIFO (whose open would wait for a writer), a link to one, a directory (whose
// reads fail inside the stream buffer) nor a link loop is a configuration; the search
// lists the others beside them.
TEST(ConfigurationProvider, MatchesThatAreNoRegularFilesGiveFailedStreams) {
  Scratch_directory scratch;
  auto const dir = scratch.path().string();
  ASSERT_EQ(::mkfifo((dir + "/fifo.json").c_str(), 0600), 0);
  std::filesystem::create_directories(scratch.path() / "directory.json");
  std::filesystem::create_symlink(scratch.path() / "fifo.json", scratch.path() / "link_to_fifo.json");
  std::filesystem::create_symlink(scratch.path() / "loop.json", scratch.path() / "loop.json");
  scratch.write("file.json", "text");
  cfg::Glob_wrapper const glob;
  cfg::Configuration_provider provider{glob};
  // Each name is searched for alone and without a wildcard, so the failed stream can come from no
  // other match. An open that waited for a writer on the FIFO would hang the test here.
  for (char const* name : {"fifo", "directory", "link_to_fifo", "loop"}) {
    auto found = provider.load_configuration({dir + "/" + name + ".json"});
    ASSERT_TRUE(found.HasValue()) << name;
    EXPECT_EQ(text_of(found.Value()), "") << name;
    EXPECT_TRUE(found.Value().get_stream().fail()) << name;
  }
  auto streams = provider.load_configurations(dir + "/*.json");
  // The four unreadable entries and file.json: a failed match keeps its place in the list.
  ASSERT_EQ(streams.size(), 5U);
  std::vector<std::string> texts;
  texts.reserve(streams.size());
  for (auto const& s : streams)
    texts.push_back(s.get_metadata().base_name + "=" + text_of(s));
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"directory=", "fifo=", "file=text", "link_to_fifo=", "loop="}));
}

TEST(ConfigStream, AStreamThatCannotSeekIsHandedOutWhereItStands) {
  Unseekable_stream unseekable{"{} rest"};
  // The stream lives on the stack, so the deleter does nothing. It is declared before config and
  // therefore outlives it.
  auto shared = std::shared_ptr<std::istream>{&unseekable, [](std::istream*) {}};
  cfg::Config_stream const config{shared};
  // get_stream() has to clear this flag even though it cannot move the read position.
  unseekable.setstate(std::ios::eofbit);
  auto& in = config.get_stream();
  EXPECT_TRUE(in.good());
  std::string word;
  in >> word;
  EXPECT_EQ(word, "{}");
  // Reading goes on behind "{}", since the second get_stream() could not rewind either.
  EXPECT_EQ(text_of(config), " rest");
}

TEST(ConfigStream, GetStreamRewindsForEveryReader) {
  auto shared = std::make_shared<std::istringstream>("text");
  cfg::Config_stream const first{shared};
  cfg::Config_stream const copy = first;  // NOLINT(performance-unnecessary-copy-initialization): copies share
  EXPECT_EQ(text_of(first), "text");
  EXPECT_EQ(text_of(copy), "text");
  std::string word;
  // The first extraction reads "text" up to the end and the second one fails, which leaves both
  // eofbit and failbit set on the shared stream. The copy must still get it cleared and at
  // position 0.
  first.get_stream() >> word >> word;
  EXPECT_TRUE(copy.get_stream().good());
  EXPECT_EQ(copy.get_stream().tellg(), 0);
  EXPECT_EQ(copy.get_metadata().directory, "");
  EXPECT_EQ(copy.get_metadata().extension, ":stream:");
  EXPECT_EQ(copy.get_metadata().base_name, "json");
}

// The caller's exception mask stays as it was and throws nothing here, even where
// clearing the state cannot make the stream good (it has no buffer).
TEST(ConfigStream, GetStreamKeepsTheCallersExceptionMaskAndThrowsNothing) {
  // A stream without a buffer is bad from the start, and clear() sets badbit again. With badbit in
  // the mask, a plain clear() would throw.
  auto unbuffered = std::make_shared<std::istream>(nullptr);
  try {
    unbuffered->exceptions(std::ios::badbit | std::ios::failbit);  // sets the mask, then throws: it is bad already
  } catch (std::ios_base::failure const&) {
  }
  cfg::Config_stream const without_buffer{unbuffered};
  std::istream* in = nullptr;
  EXPECT_NO_THROW(in = &without_buffer.get_stream());
  ASSERT_EQ(in, unbuffered.get());
  EXPECT_TRUE(in->bad());
  EXPECT_EQ(in->exceptions(), std::ios::badbit | std::ios::failbit);

  auto text = std::make_shared<std::istringstream>("text");
  text->exceptions(std::ios::badbit | std::ios::failbit);
  cfg::Config_stream const read{text};
  std::string word;
  // Reading the word reaches the end and sets only eofbit, which is not in the mask. The next
  // get_stream() has to clear it and rewind without disturbing the mask.
  EXPECT_NO_THROW(read.get_stream() >> word);
  EXPECT_EQ(word, "text");
  EXPECT_NO_THROW(static_cast<void>(read.get_stream()));
  EXPECT_TRUE(text->good());
  EXPECT_EQ(text->exceptions(), std::ios::badbit | std::ios::failbit);
}

TEST(ConfigLoaderErrorDomain, OneMessageForEveryCode) {
  auto const& domain = cfg::GetConfigLoaderErrorDomain();
  EXPECT_EQ(domain.Id(), 0xC00000007A000124ULL);
  // The message does not depend on the code: 7 gives the same text as the code 1 that a failed
  // search reports.
  EXPECT_STREQ(domain.Message(7), "Configuration not found");
  tovo::core::Error_code const code{cfg::Config_loader_errc::configuration_not_found};
  try {
    // The exception must have the loader's own type, so that callers can catch it apart from
    // others, and must carry the code it was thrown from.
    code.ThrowAsException();
    FAIL() << "did not throw";
  } catch (cfg::ConfigLoaderException const& e) {
    EXPECT_STREQ(e.what(), "Configuration not found");
    EXPECT_EQ(e.Error(), code);
  }
}
