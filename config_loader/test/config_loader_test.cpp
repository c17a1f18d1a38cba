/*
 * Runs the loaders against real files in a scratch directory, and against a recording provider
 * where only the patterns matter. The tests rely on the scratch directory being the working
 * directory, and some also set the environment variable that names the configured directory. Both
 * belong to the whole process, so these tests cannot run side by side in threads of one process.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config_text.h"
#include "scratch_directory.h"
#include "tovo/kiv/configuration/config_loader.h"
#include "tovo/kiv/configuration/config_loader_impl.h"

namespace cfg = tovo::kiv::configuration;

namespace {
// The marker keeps a configuration that was not found apart from one that was found but has no
// text, which gives an empty string.
std::string found_text(cfg::Config_loader const& loader) {
  auto found = loader.get_configuration();
  return found.HasValue() ? text_of(found.Value()) : "<not found>";
}

/// An argument vector that the loader may empty.
struct Arguments {
  // The pointers lead into the strings of `storage`, so it is filled first and must not change
  // afterwards. A copy of this object would still point into the original's strings.
  explicit Arguments(std::vector<std::string> words) : storage{std::move(words)} {
    for (auto& w : storage)
      pointers.push_back(w.data());
    argc = static_cast<int>(pointers.size());
  }
  std::vector<std::string> storage;
  std::vector<char*> pointers;
  int argc;
};

/// Records the patterns a loader asks for.
class Recording_provider final : public cfg::Configuration_provider_interface {
 public:
  tovo::core::Result<cfg::Config_stream, tovo::core::Error_code> load_configuration(
      std::vector<std::string> const& patterns) override {
    // Each call overwrites the previous patterns, so a test has to look at `asked` before it makes
    // the next loader.
    asked = patterns;
    return tovo::core::Result<cfg::Config_stream, tovo::core::Error_code>::FromError(
        cfg::Config_loader_errc::configuration_not_found);
  }
  std::vector<cfg::Config_stream> load_configurations(std::string const&) override { return {}; }
  std::vector<std::string> asked;
};

constexpr char const* app = "orva_loader_test_app";
}  // namespace

TEST(ApplicationConfigLoader, SearchesTheConfiguredDirectoryFirst) {
  Scratch_directory scratch;
  scratch.write(std::string{app} + ".json", "cwd");
  EXPECT_EQ(found_text(*cfg::make_config_loader(app)), "cwd");
  scratch.write("conf/" + std::string{app} + "-1.json", "configured");
  ::setenv(Scratch_directory::variable, (scratch.path() / "conf").c_str(), 1);
  // A new loader is needed, as an existing one keeps what it found. The file in the working
  // directory is still there and loses only by the search order.
  EXPECT_EQ(found_text(*cfg::make_config_loader(app)), "configured");
}

TEST(ApplicationConfigLoader, NamesWithJsonAndAbsoluteNamesAreLiteral) {
  Scratch_directory scratch;
  scratch.write("x.json.old", "old");
  // This name begins with the whole of the other one, so a pattern that gained a trailing wildcard
  // could match both files.
  scratch.write("x.json.older", "older");
  EXPECT_EQ(found_text(*cfg::make_config_loader("x.json.old")), "old");
  auto const absolute = (scratch.path() / "abs").string();
  scratch.write("abs-1.json", "absolute");
  // Without ".json" in it the absolute name still gets the wildcard, and so reaches abs-1.json.
  EXPECT_EQ(found_text(*cfg::make_config_loader(absolute)), "absolute");
  EXPECT_EQ(found_text(*cfg::make_config_loader("nothing_like_this")), "<not found>");
  EXPECT_EQ(cfg::make_config_loader(""), nullptr);
}

TEST(ApplicationConfigLoader, WorkingDirectoryIsNotAPattern) {
  Scratch_directory scratch;
  // Read as a pattern, "build[1]" matches the directory build1 and not itself, so a working
  // directory used without escaping would lead to "other".
  scratch.write("build1/" + std::string{app} + ".json", "other");
  scratch.write("build[1]/" + std::string{app} + ".json", "mine");
  std::filesystem::current_path(scratch.path() / "build[1]");
  auto found = cfg::make_config_loader(app)->get_configuration();
  ASSERT_TRUE(found.HasValue());
  EXPECT_EQ(text_of(found.Value()), "mine");
  // The escapes exist only in the pattern; the path that glob reports, and with it the metadata,
  // is the plain one.
  EXPECT_EQ(found.Value().get_metadata().directory, (scratch.path() / "build[1]").string());
}

TEST(ApplicationConfigLoader, ProviderFormBuildsItsPatterns) {
  Scratch_directory scratch;
  ::setenv(Scratch_directory::variable, "conf", 1);
  auto const cwd = scratch.path().string() + "/";
  Recording_provider provider;
  cfg::Application_config_loader_impl const by_name{provider, "app"};
  // A pattern for the executable's directory may follow, but it depends on where the test program
  // lies, so only the first two are compared.
  ASSERT_GE(provider.asked.size(), 2U);
  EXPECT_EQ(provider.asked[0], "conf/app*.json");
  EXPECT_EQ(provider.asked[1], cwd + "app*.json");
  cfg::Application_config_loader_impl const absolute{provider, "/etc/app"};
  // Comparing the whole list also shows that no search directory is tried beside the absolute
  // name.
  EXPECT_EQ(provider.asked, std::vector<std::string>{"/etc/app"});
  cfg::Application_config_loader_impl const empty{provider, ""};
  EXPECT_EQ(provider.asked[1], cwd + "*.json");
  EXPECT_FALSE(empty.get_configuration().HasValue());
}

TEST(ServiceConfigLoader, TakesTheArgumentsAndFollowsTheClientConfiguration) {
  Scratch_directory scratch;
  auto const services = scratch.path().string() + "/services/*.json";
  auto const client = scratch.write("client.json", R"({"client_configuration":")" + services + "\"}");
  scratch.write("services/a.json", "{}");
  scratch.write("services/b.json", "{}");
  // The second "--config" checks that the first one wins. If "ignored" were taken, no file would
  // match and the client configuration would be missing.
  Arguments args{{"prog", "--config", client, "--config", "ignored"}};
  auto loader = cfg::make_config_loader("svc", args.argc, args.pointers.data());
  EXPECT_EQ(args.argc, 0);
  for (char* entry : args.pointers)
    EXPECT_EQ(entry, nullptr);
  ASSERT_TRUE(loader->get_configuration().HasValue());
  EXPECT_EQ(loader->get_configuration().Value().get_metadata().base_name, "client");
  ASSERT_EQ(loader->get_configuration_list().size(), 2U);
  // The two services arrive in no fixed order, so the entry is chosen by its base name and not by
  // its index.
  auto b = loader->find_configuration([](cfg::Config_stream const& c) { return c.get_metadata().base_name == "b"; });
  ASSERT_TRUE(b.HasValue());
  EXPECT_EQ(b.Value().get_metadata().base_name, "b");
  EXPECT_FALSE(loader->find_configuration([](cfg::Config_stream const&) { return false; }).HasValue());
}

// A pattern may match more files than the process may hold descriptors: each is read
// whole, and none keeps a descriptor.
TEST(ServiceConfigLoader, ReadsMoreConfigurationsThanTheDescriptorLimit) {
  Scratch_directory scratch;
  auto const client = scratch.write("client.json", R"({"client_configuration":"services/*.json"})");
  int const count = 300;
  for (int i = 0; i < count; ++i)
    scratch.write("services/s" + std::to_string(i) + ".json", "{\"n\":" + std::to_string(i) + "}");
  // The lowered limit is confined to a child process, so the tests that follow keep theirs. The
  // child reports by exit code: 3 when the limit cannot be set, 4 for a wrong list size, 5 for a
  // wrong text, 6 when no further descriptor can be opened, 0 for success.
  pid_t const child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit const few{64, 64};
    // _Exit skips the exit handlers and static destructors that the child inherited from the test
    // program.
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) std::_Exit(3);
    Arguments args{{"prog", "--config", client}};
    auto loader = cfg::make_config_loader("svc", args.argc, args.pointers.data());
    auto const& list = loader->get_configuration_list();
    if (list.size() != static_cast<std::size_t>(count)) std::_Exit(4);
    int read = 0;
    // Searching backwards from position 0 is a test for a prefix: "{"n":17}" counts as 1, the
    // empty text of a failed stream as 0.
    for (auto const& c : list)
      read += text_of(c).rfind("{\"n\":", 0) == 0 ? 1 : 0;
    if (read != count) std::_Exit(5);
    // The loader is still alive here, so one more successful open shows that the 300
    // configurations have not used up the 64 descriptors.
    int const spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::_Exit(spare >= 0 ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code means something only if the child ended normally, so this is checked first.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ServiceConfigLoader, FindsTheClientConfigurationInTheWorkingDirectory) {
  Scratch_directory scratch;
  scratch.write("c.json", "{}");
  // The text differs from that of c.json, so the result tells whether the path or the name led to
  // the file.
  scratch.write("orva_svc_test.json", "{\"by\":\"name\"}");
  // The first path is given the working directory, while the second already has a slash and goes
  // to glob as it stands. Both must reach the same file.
  for (auto const& words : {std::vector<std::string>{"prog", "--config", "c.json"},
                            std::vector<std::string>{"prog", "--config", "./c.json"}}) {
    Arguments args{words};
    auto loader = cfg::make_config_loader("orva_svc_test", args.argc, args.pointers.data());
    EXPECT_EQ(found_text(*loader), "{}") << words.back();
    EXPECT_TRUE(loader->get_configuration_list().empty());  // nothing under the system's directory
  }
  // A "--config" without a value counts as none, so the search by name finds orva_svc_test.json.
  Arguments last{{"prog", "--config"}};
  EXPECT_EQ(found_text(*cfg::make_config_loader("orva_svc_test", last.argc, last.pointers.data())),
            "{\"by\":\"name\"}");
}

TEST(ServiceConfigLoader, AServicePatternWithoutDirectoryNamesTheWorkingDirectory) {
  Scratch_directory scratch;
  scratch.write("s1.json", "1");
  scratch.write("s2.json", "2");
  for (char const* pattern : {"s*.json", "./s*.json"}) {
    // The client file lies in conf/ while s1.json and s2.json do not, which shows that the pattern
    // is resolved from the working directory and not from the client file's own.
    auto const client =
        scratch.write("conf/client.json", std::string{R"({"client_configuration":")"} + pattern + "\"}");
    Arguments args{{"prog", "--config", client}};
    auto loader = cfg::make_config_loader("svc", args.argc, args.pointers.data());
    std::vector<std::string> texts;
    for (auto const& c : loader->get_configuration_list())
      texts.push_back(text_of(c));
    // The matches come unsorted, so the texts are put in order before the comparison.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2"})) << pattern;
  }
}

TEST(ServiceConfigLoader, AFifoOrDirectoryAmongTheMatchesIsNoConfiguration) {
  Scratch_directory scratch;
  // Nothing writes to this FIFO, so an open that blocks would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((scratch.path() / "orva_svc_fifo.json").c_str(), 0600), 0);
  std::filesystem::create_directories(scratch.path() / "services" / "dir.json");
  ASSERT_EQ(::mkfifo((scratch.path() / "services" / "fifo.json").c_str(), 0600), 0);
  auto const client = scratch.write("client.json", R"({"client_configuration":"services/*.json"})");
  // With "prog" alone the name leads to the FIFO, which gives a client configuration without text
  // and an empty list. With "--config" the client file is a regular one, and its pattern matches
  // both the directory and the FIFO, hence two entries whose streams have failed.
  for (auto const& words : {std::vector<std::string>{"prog"}, std::vector<std::string>{"prog", "--config", client}}) {
    Arguments args{words};
    auto loader = cfg::make_config_loader("orva_svc_fifo", args.argc, args.pointers.data());
    auto found = loader->get_configuration();
    ASSERT_TRUE(found.HasValue()) << words.size();
    EXPECT_EQ(text_of(found.Value()), words.size() == 1 ? "" : R"({"client_configuration":"services/*.json"})");
    EXPECT_EQ(loader->get_configuration_list().size(), words.size() == 1 ? 0U : 2U);
    for (auto const& c : loader->get_configuration_list())
      EXPECT_TRUE(c.get_stream().fail()) << c.get_metadata().base_name;
  }
  // The application loader treats the FIFO alike: an empty text and not "<not found>", because the
  // match itself counts.
  EXPECT_EQ(found_text(*cfg::make_config_loader("orva_svc_fifo")), "");
}

TEST(ServiceConfigLoader, WithoutAClientConfigurationThereIsNoList) {
  Scratch_directory scratch;
  Arguments args{{"prog"}};
  auto loader = cfg::make_config_loader("orva_svc_absent", args.argc, args.pointers.data());
  EXPECT_FALSE(loader->get_configuration().HasValue());
  EXPECT_TRUE(loader->get_configuration_list().empty());
  bool called = false;
  // The assignment makes the predicate return true, so a single entry in the list would make this
  // check and the next one fail.
  EXPECT_FALSE(loader->find_configuration([&called](cfg::Config_stream const&) { return called = true; }).HasValue());
  EXPECT_FALSE(called);
}

TEST(ServiceConfigLoader, RefusesBrokenArgumentVectors) {
  int negative = -1;
  EXPECT_THROW(cfg::make_config_loader("svc", negative, nullptr), std::runtime_error);
  int one = 1;
  try {
    cfg::make_config_loader("svc", one, nullptr);
    FAIL() << "did not throw";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "process_argv: wrong arguments");
  }
  // The count is set to 0 only after the check, so a refused call leaves it at 1.
  EXPECT_EQ(one, 1);
  std::string program = "prog";
  char* holes[] = {program.data(), nullptr};
  int two = 2;
  EXPECT_THROW(cfg::make_config_loader("svc", two, holes), std::runtime_error);
  // The valid entry stands before the null one, so its unchanged pointer shows that nothing is
  // cleared until the whole vector has passed.
  EXPECT_EQ(holes[0], program.data());
}

TEST(StreamConfigLoader, HandsOutAStreamThatCannotSeekWithItsText) {
  auto loader = cfg::make_config_loader(std::make_shared<Unseekable_stream>("line one\nline two"));
  std::string line;
  std::getline(loader->get_configuration().Value().get_stream(), line);
  EXPECT_EQ(line, "line one");
  // This stream cannot be rewound, so a second get_stream goes on where the first reader stopped.
  // A stream that can seek would give "line one" again.
  std::getline(loader->get_configuration().Value().get_stream(), line);
  EXPECT_EQ(line, "line two");
}

TEST(StreamConfigLoader, WrapsTheCallersStream) {
  // The explicit type selects the overload for streams; a bare nullptr could also convert to the
  // std::string of the overload for names.
  EXPECT_FALSE(cfg::make_config_loader(std::shared_ptr<std::istream>{})->get_configuration().HasValue());
  auto loader = cfg::make_config_loader(std::make_shared<std::istringstream>("abc"));
  auto first = loader->get_configuration();
  auto second = loader->get_configuration();
  char c = 0;
  first.Value().get_stream() >> c;
  EXPECT_EQ(c, 'a');
  // Both results share one stream, from which `first` has already taken the 'a'. The full "abc"
  // appears because get_stream rewinds before each use.
  EXPECT_EQ(text_of(second.Value()), "abc");
  EXPECT_EQ(first.Value().get_metadata().extension, ":stream:");
}
