/*
 * Drives the loader that opens a plug-in by path and asks it for a connector. Loads go through
 * create(), so the cases differ only in argument, path and connection callback. A load ends in a
 * connector, in error 1 when the path gives no library, in error 2 when no connector comes of it,
 * or in the plug-in's own exception. The result for a path is remembered across calls in the
 * process, so the cases that need a path of their own make one in a temporary directory.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "orva_test/temp_dir.h"
#include "tovo/s2r/power_connector_factory.h"

namespace s2r = tovo::s2r;
using Factory = s2r::PowerConnectorFactory;

namespace {
// Takes the path second, though the factory wants it last, and passes a power-state callback that
// does nothing.
auto create(
    std::string argument, std::string path, std::function<void(bool)> on_connection = [](bool) {}) {
  return Factory::createPowerConnector(
      std::move(argument), [](s2r::PowerConnectorInterface::PowerState) {}, std::move(on_connection), std::move(path));
}
}  // namespace

TEST(PowerConnectorFactory, OpensAPluginOnceByPath) {
  bool connected = false;
  auto made = create("", TEST_PLUGIN, [&connected](bool c) { connected = c; });
  ASSERT_TRUE(made.HasValue());
  EXPECT_EQ(made.Value()->get_version(), 42);
  // The plug-in's factory calls on_connection(true) before it returns, so the flag is already set
  // here.
  EXPECT_TRUE(connected);
  auto* proxy = s2r::get_shared_lib_proxy(TEST_PLUGIN).get();
  ASSERT_TRUE(create("", TEST_PLUGIN).HasValue());
  // The same proxy address after a second create() shows that the path was looked up, not given a
  // new proxy.
  EXPECT_EQ(s2r::get_shared_lib_proxy(TEST_PLUGIN).get(), proxy);
}

TEST(PowerConnectorFactory, ReportsWhatWentWrong) {
  auto const missing = create("", "/nonexistent/orva/plugin.so");
  ASSERT_FALSE(missing.HasValue());
  EXPECT_EQ(missing.Error().Value(), 1);
  EXPECT_STREQ(missing.Error().Domain().Name(), "S2R");

  auto const no_factory = create("", NOT_A_PLUGIN);
  ASSERT_FALSE(no_factory.HasValue());
  EXPECT_EQ(no_factory.Error().Value(), 2);
  // The library itself did load, so error 2 tells of the create function and not of the file.
  EXPECT_NE(s2r::get_shared_lib_proxy(NOT_A_PLUGIN)->handle(), nullptr);

  // The argument "none" makes the plug-in's factory return null, which comes back as the same
  // error as a missing factory.
  auto const no_connector = create("none", TEST_PLUGIN);
  ASSERT_FALSE(no_connector.HasValue());
  EXPECT_EQ(no_connector.Error().Value(), 2);

  // An empty path is not reported as a file that failed to load: the result is 2, not 1.
  auto const nothing_linked = create("", "");
  ASSERT_FALSE(nothing_linked.HasValue());
  EXPECT_EQ(nothing_linked.Error().Value(), 2);

  // An exception from the plug-in's factory reaches the caller as it is; it is not turned into an
  // error result.
  EXPECT_THROW(static_cast<void>(create("throw", TEST_PLUGIN)), std::invalid_argument);
}

TEST(PowerConnectorFactory, AFailedPathStaysFailed) {
  orva_test::Temp_dir const directory{"orva_s2r"};
  auto const path = directory.file("plugin.so");
  EXPECT_EQ(create("", path).Error().Value(), 1);
  std::filesystem::copy_file(TEST_PLUGIN, path);
  // A good plug-in now lies at the path, yet the first failure still stands.
  EXPECT_EQ(create("", path).Error().Value(), 1);
  auto const text = directory.write("text.so", "not a library");
  EXPECT_EQ(create("", text).Error().Value(), 1);
}

// A FIFO would hold open() for ever: the child that tries it is given 20 s.
TEST(PowerConnectorFactoryDeathTest, AFifoIsRefusedWithoutBlocking) {
  orva_test::Temp_dir const directory{"orva_s2r"};
  std::string const fifo = directory.file("plugin.so");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The child's exit code is the error's value, so only error 1 passes. If open() blocked, SIGALRM
  // would end the child by signal, which ExitedWithCode does not accept.
  EXPECT_EXIT(
      {
        ::alarm(20);
        int const code = create("", fifo).Error().Value();
        directory.remove();  // a threadsafe-style child made a folder of its own
        std::exit(code);
      },
      testing::ExitedWithCode(1), "");
}

// Only a regular file is loaded, reached through a link or not; anything else is the
// error of a missing file.
TEST(PowerConnectorFactory, LoadsOnlyARegularFile) {
  orva_test::Temp_dir const directory{"orva_s2r"};
  // The blank and the pattern characters must be taken literally: read as a pattern, [*?] stands
  // for one character and would not match this name.
  std::string const link = directory.file("a link [*?].so");
  std::string const dangling = directory.file("dangling.so");
  std::string const loop = directory.file("loop.so");
  std::filesystem::create_symlink(TEST_PLUGIN, link);
  std::filesystem::create_symlink(directory.file("missing.so"), dangling);
  // The link names itself, so resolving it can never reach a file.
  std::filesystem::create_symlink(loop, loop);
  for (std::string const& path :
       {directory.path(), dangling, loop, std::string("/dev/null"), std::string("/dev/zero")}) {
    auto const made = create("", path);
    ASSERT_FALSE(made.HasValue()) << path;
    EXPECT_EQ(made.Error().Value(), 1) << path;
  }
  auto const through_a_link = create("", link);
  ASSERT_TRUE(through_a_link.HasValue());
  EXPECT_EQ(through_a_link.Value()->get_version(), 42);
}

namespace {
// The descriptors in use, by number, found without opening one.
std::vector<int> open_descriptors() {
  std::vector<int> found;
  for (int fd = 0; fd < 4096; ++fd) {
    // F_GETFD fails on a number that is not open. Counting upwards leaves the result sorted, as
    // set_difference needs below.
    if (::fcntl(fd, F_GETFD) != -1) found.push_back(fd);
  }
  return found;
}
}  // namespace

// A loaded plug-in keeps one descriptor, which no program it starts inherits, however often
// its path is asked for; a path that failed keeps none.
TEST(PowerConnectorFactory, KeepsOneDescriptorForEachLoadedPathOnly) {
  orva_test::Temp_dir const directory{"orva_s2r"};
  std::string const plugin = directory.file("plugin.so");
  std::filesystem::copy_file(TEST_PLUGIN, plugin);
  std::string const text = directory.write("text.so", "not a library");
  std::vector<int> const before = open_descriptors();
  // Three rounds make a leak visible: one descriptor left by each failed call would add six to the
  // one expected.
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(create("", plugin).HasValue());
    EXPECT_EQ(create("", text).Error().Value(), 1);
    EXPECT_EQ(create("", directory.path()).Error().Value(), 1);
  }
  std::vector<int> kept;
  std::vector<int> const after = open_descriptors();
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(kept));
  ASSERT_EQ(kept.size(), 1u);
  int const fd = kept[0];
  EXPECT_GT(fd, STDERR_FILENO);
  EXPECT_EQ(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)), plugin);
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
}

// Started with standard input and output closed, the process keeps the plug-in's
// descriptor elsewhere.
TEST(PowerConnectorFactoryDeathTest, KeepsNoPlugInOnAStandardStream) {
  orva_test::Temp_dir const directory{"orva_s2r"};
  std::string const path = directory.file("plugin.so");
  std::filesystem::copy_file(TEST_PLUGIN, path);
  // A new descriptor takes the lowest free number, so with 0 and 1 closed a plain open would land
  // on one of them. Exit code 0 needs both a connector and the two numbers still free.
  EXPECT_EXIT(
      {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        bool const made = create("", path).HasValue();
        bool const free = ::fcntl(STDIN_FILENO, F_GETFD) == -1 && ::fcntl(STDOUT_FILENO, F_GETFD) == -1;
        directory.remove();  // a threadsafe-style child made a folder of its own
        std::exit(made && free ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(PowerConnectorErrorDomain, MessagesAndException) {
  // Codes 0 and 3 lie on either side of the two known ones and must give the fallback text.
  std::pair<int, char const*> const rows[] = {{0, "Unsupported error code."},
                                              {1, "Shared library could not be loaded"},
                                              {2, "Power_connector create function invalid"},
                                              {3, "Unsupported error code."}};
  auto const& domain = s2r::GetPowerConnectorErrorDomain();
  EXPECT_EQ(domain.Id(), 0x07A000000000FFFFULL);
  for (auto const& [code, text] : rows) {
    EXPECT_STREQ(s2r::error_code_to_string(static_cast<s2r::Power_connector_errc>(code)), text);
    EXPECT_STREQ(domain.Message(code), text);
  }
  tovo::core::Error_code const code{s2r::Power_connector_errc::create_function_invalid};
  try {
    code.ThrowAsException();
    FAIL() << "did not throw";
  } catch (s2r::Power_connector_exception const& e) {
    EXPECT_STREQ(e.what(), "Power_connector create function invalid");
    EXPECT_EQ(e.Error(), code);
  }
}
