// The manager stand-in among neighbours: what stands at its socket names, other users, a
// configuration that is no regular file, the descriptor limit, and the stop signals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orva/platform/exec_manager.h"
#include "orva_test/address_space.h"
#include "orva_test/temp_dir.h"
#include "tovo/core/detail/unique_fd.h"

namespace {

using Fd = tovo::core::detail::Unique_fd;
using orva::platform::Exec_manager;

constexpr char const* kNames[] = {
    "execution_client.0.sock",
    "state_client.0.sock",
    "recovery_action_client.0.sock",
    "process_notification_client.0.sock",
    "functiongroup_notification_client.0.sock",
    "handshake_client.0.sock",
};

sockaddr_un address_of(std::string const& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  return address;
}

/// Whether something listens at `path`; `error` gets errno of a failed connect.
bool connects(std::string const& path, int* error = nullptr) {
  Fd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)};
  sockaddr_un const address = address_of(path);
  bool const done = ::connect(fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0;
  if (!done && error != nullptr) *error = errno;
  return done;
}

/// A socket file at `path` whose listener is gone.
void leave_stale_socket(std::string const& path) {
  Fd fd{::socket(AF_UNIX, SOCK_STREAM, 0)};
  sockaddr_un const address = address_of(path);
  ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
}

std::vector<std::string> entries(std::string const& dir) {
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator{dir})
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Exec_manager_stand_in, ReplacesOnlyASocketThatNobodyListensOn) {
  orva_test::Temp_dir dir;
  std::string const file = dir.path() + "/state_client.0.sock";
  std::ofstream{file} << "data";
  EXPECT_THROW((Exec_manager{dir.path(), {}}), std::runtime_error);
  std::ifstream in{file};
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>{in}, {}), "data");  // still the file
  std::filesystem::remove(file);

  leave_stale_socket(file);
  Exec_manager first{dir.path(), {}};
  EXPECT_TRUE(connects(file));
  // A second manager in the same folder leaves the live one alone.
  EXPECT_THROW((Exec_manager{dir.path(), {}}), std::runtime_error);
  for (char const* name : kNames)
    EXPECT_TRUE(connects(dir.path() + "/" + name)) << name;
  EXPECT_EQ(entries(dir.path()).size(), 6U);  // no folder of its own left behind
}

TEST(Exec_manager_stand_in, OfTwoThatStartAtOnceOverStaleSocketsOneServesEveryName) {
  orva_test::Temp_dir dir;
  int both = 0;
  for (int round = 0; round < 1000; ++round) {
    for (char const* name : kNames)
      leave_stale_socket(dir.path() + "/" + name);
    std::atomic<int> ready{0};
    std::unique_ptr<Exec_manager> started[2];
    auto const start = [&](int which) {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      try {
        started[which] = std::make_unique<Exec_manager>(dir.path(), std::vector<ara::exec::FunctionGroup>{});
      } catch (std::runtime_error const&) {
      }
    };
    std::thread first{start, 0};
    std::thread second{start, 1};
    first.join();
    second.join();
    if (started[0] && started[1]) ++both;
    // Whichever started owns every name: closing the other's listeners leaves all connectable.
    for (auto& manager : started) {
      if (!manager) continue;
      for (char const* name : kNames)
        EXPECT_TRUE(connects(dir.path() + "/" + name)) << name << " in round " << round;
    }
    for (auto& manager : started)
      manager.reset();
    for (char const* name : kNames)
      std::filesystem::remove(dir.path() + "/" + name);
  }
  EXPECT_EQ(both, 0) << "rounds in which both started";
}

TEST(Exec_manager_stand_in, RemovesAtItsEndOnlyTheSocketsThatAreStillItsOwn) {
  orva_test::Temp_dir dir;
  auto first = std::make_unique<Exec_manager>(dir.path(), std::vector<ara::exec::FunctionGroup>{});
  for (char const* name : kNames)
    std::filesystem::remove(dir.path() + "/" + name);  // taken away; a successor starts
  Exec_manager successor{dir.path(), {}};
  first.reset();
  for (char const* name : kNames)
    EXPECT_TRUE(connects(dir.path() + "/" + name)) << name;
}

TEST(Exec_manager_stand_in, LetsEveryoneWhoMayEnterTheFolderConnect) {
  orva_test::Temp_dir dir;
  mode_t const old_mask = ::umask(077);
  {
    Exec_manager manager{dir.path(), {}};
    for (char const* name : kNames) {
      struct stat file {};
      ASSERT_EQ(::lstat((dir.path() + "/" + name).c_str(), &file), 0);
      EXPECT_TRUE(S_ISSOCK(file.st_mode));
      EXPECT_EQ(file.st_mode & 07777, 0666U) << name;
    }
    if (::geteuid() == 0) {  // another user, who may enter the folder, connects
      ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
      pid_t const child = ::fork();
      if (child == 0) {
        // The folder is reached through a descriptor: the folders above it (the run's own
        // temporary folder may be private) are not what this test is about.
        int const folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        bool const other = folder >= 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(other && connects("/proc/self/fd/" + std::to_string(folder) + "/state_client.0.sock") ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
  ::umask(old_mask);
  EXPECT_TRUE(entries(dir.path()).empty());
}

/// The program, started with its output on a pipe, through the emulator of a cross build
/// when there is one.
class Program {
 public:
  explicit Program(std::vector<std::string> const& args, rlim_t descriptors = 0) {
    std::istringstream emulator{ORVA_TEST_EMULATOR};
    std::vector<std::string> command{std::istream_iterator<std::string>{emulator}, {}};
    command.emplace_back(ORVA_EXEC_MANAGER);
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (std::string& word : command)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error{"pipe"};
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      if (descriptors != 0) {
        rlimit const limit{descriptors, descriptors};
        ::setrlimit(RLIMIT_NOFILE, &limit);
      }
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    m_out.reset(out[0]);
  }
  ~Program() {
    if (m_pid > 0 && !m_ended) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  Program(Program const&) = delete;
  Program& operator=(Program const&) = delete;

  pid_t pid() const { return m_pid; }

  /// Reads the output until `text` appeared or the program closed it.
  bool says(std::string const& text) {
    char buffer[256];
    while (m_said.find(text) == std::string::npos) {
      ssize_t const n = ::read(m_out.get(), buffer, sizeof buffer);
      if (n <= 0) return false;
      m_said.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  std::string const& said() const { return m_said; }

  /// The exit status once the program ended within `limit`, else -1, and it is killed.
  int ended_within(std::chrono::milliseconds limit) {
    auto const deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds{2});
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_ended = true;
    return -1;
  }

  /// Processor time used so far, in clock ticks.
  long cpu_ticks() const {
    std::ifstream in{"/proc/" + std::to_string(m_pid) + "/stat"};
    std::string const stat{std::istreambuf_iterator<char>{in}, {}};
    std::istringstream fields{stat.substr(stat.rfind(')') + 2)};
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i >= 14) ticks += std::stol(field);  // utime, stime
    }
    return ticks;
  }

 private:
  pid_t m_pid{-1};
  bool m_ended{false};
  Fd m_out;
  std::string m_said;
};

// nlohmann::json's destructor takes memory as large as the largest container, and ends the
// process when there is none: the function groups' document goes without, whether it was
// read whole, was of the wrong shape or ran out of memory part-way.
TEST(Exec_manager_stand_in, LetsALargeConfigurationGoWithoutMemory) {
#if defined(ORVA_SANITIZER)
  GTEST_SKIP() << "the sanitizers' shadow memory takes the address space";
#endif
  if (!std::string{ORVA_TEST_EMULATOR}.empty()) GTEST_SKIP() << "the emulator maps memory of its own";
  orva_test::Temp_dir dir;
  std::string padding = R"("padding": [0)";
  for (int i = 1; i < 2000000; ++i)
    padding += ",0";
  padding += "]";
  std::string const valid = dir.path() + "/groups.json";
  std::string const wrong = dir.path() + "/wrong.json";
  std::ofstream{valid} << R"({"function_groups": [{"name": "MachineFG", "states": ["Off", "On"]}], )" << padding << "}";
  std::ofstream{wrong} << R"({"function_groups": [{"states": ["Off"]}], )" << padding << "}";
  EXPECT_EXIT(
      {
        // Headrooms (MiB) from too little for the document to room for it but not for the
        // library's destructor, and room for both.
        bool loaded = false;
        bool refused = false;
        for (std::size_t const extra : {8U, 32U, 56U, 80U}) {
          orva_test::Address_space_limit const limit{extra << 20U};
          if (!limit.set()) std::_Exit(3);
          try {
            auto const groups = Exec_manager::load_function_groups(valid);
            loaded = loaded || (groups.size() == 1 && groups.front().meta_model_identifier() == "MachineFG");
          } catch (std::bad_alloc const&) {
          }
          try {
            static_cast<void>(Exec_manager::load_function_groups(wrong));
          } catch (std::bad_alloc const&) {
          } catch (std::exception const&) {
            refused = true;
          }
        }
        std::_Exit(loaded && refused ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Exec_manager_program, RefusesAFifoAsItsConfigurationAtOnce) {
  orva_test::Temp_dir dir;
  std::string const fifo = dir.path() + "/groups.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Program manager{{"--socket-dir", dir.path(), "--config", fifo}};
  EXPECT_EQ(manager.ended_within(std::chrono::seconds{5}), 1);
  EXPECT_TRUE(manager.says("Failed to open JSON file '" + fifo + "'.")) << manager.said();
}

TEST(Exec_manager_program, EndsOnSigtermAtEveryMomentAndLeavesNothing) {
  orva_test::Temp_dir dir;
  std::string const config = dir.path() + "/groups.json";
  std::ofstream{config} << R"({"function_groups": [{"name": "MachineFG", "states": ["Off", "On"]}]})";
  std::string const sockets = dir.path() + "/sockets";
  std::filesystem::create_directory(sockets);
  std::mt19937 random{std::random_device{}()};
  for (int i = 0; i < 20; ++i) {
    Program manager{{"--socket-dir", sockets, "--config", config}};
    std::this_thread::sleep_for(std::chrono::microseconds{random() % 3000});  // a moment of its start
    ::kill(manager.pid(), SIGTERM);
    int const status = manager.ended_within(std::chrono::seconds{5});
    EXPECT_TRUE(status == 0 || status == 128 + SIGTERM) << status;
    EXPECT_TRUE(entries(sockets).empty()) << i;
  }
}

TEST(Exec_manager_program, OutOfDescriptorsWaitsInsteadOfSpinningAndStillStops) {
  if (!std::string{ORVA_TEST_EMULATOR}.empty()) GTEST_SKIP() << "the emulator needs descriptors of its own";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the undefined-behaviour checks need a descriptor to look at memory";
#endif
  orva_test::Temp_dir dir;
  Program manager{{"--socket-dir", dir.path()}, 24};
  ASSERT_TRUE(manager.says("listening in")) << manager.said();
  std::vector<Fd> clients;
  for (int i = 0; i < 30; ++i) {  // more than the manager can take
    Fd client{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)};
    sockaddr_un const address = address_of(dir.path() + "/state_client.0.sock");
    if (::connect(client.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0) {
      clients.push_back(std::move(client));
    }
  }
  long const before = manager.cpu_ticks();
  std::this_thread::sleep_for(std::chrono::seconds{1});  // measures what it does meanwhile
  long const used = manager.cpu_ticks() - before;
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << "ticks in one second";
  ::kill(manager.pid(), SIGTERM);
  EXPECT_EQ(manager.ended_within(std::chrono::seconds{3}), 0);  // with its clients still connected
}

}  // namespace
