#pragma once
// A socket directory of its own for each test, with the stand-in execution manager serving
// it on a thread, or a raw listener where a test scripts the manager's bytes itself.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "em_test_support.h"
#include "orva/platform/exec_manager.h"

namespace exec_test {

class Socket_dir_test : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char const* name : {"SOCKET_DIR", "TALV_ORVA_EM_SOCKET_DIR", "TALV_ORVA_EM_PROCESS_NAME", "APP_INSTANCE_ID"}) {
      ::unsetenv(name);
    }
    ::setenv("TALV_ORVA_EM_SOCKET_DIR", dir.path().c_str(), 1);
    ::setenv("TALV_ORVA_EM_PROCESS_NAME", "test_app", 1);
  }

  /// A raw listener in place of the manager's socket `name`.
  em_test::Fd listen(std::string const& name) { return em_test::listen_at(dir.path() + "/" + name); }

  /// Ends the child of a death test in the "threadsafe" style with `code`. That child runs
  /// the test again in a program of its own and makes a folder of its own, which no
  /// destructor takes away when it exits: it goes here first.
  [[noreturn]] void exit_child(int code) const {
    std::error_code ignored;
    std::filesystem::remove_all(dir.path(), ignored);
    std::exit(code);
  }

  em_test::Temp_dir dir;
};

/// A manager on a raw listener that answers the client's requests in turn with `replies`
/// (an empty one answers nothing), taking a new connection whenever the client drops one.
/// After the last reply it reads until the client closes. finish() gives the requests as
/// "<connection>:<text>", connections counted from 1.
class Scripted_manager {
 public:
  Scripted_manager(em_test::Fd listener, std::vector<std::string> replies)
      : m_listener{std::move(listener)}, m_thread{[this, replies = std::move(replies)] { serve(replies); }} {}
  ~Scripted_manager() {
    if (m_thread.joinable()) m_thread.join();
  }
  Scripted_manager(Scripted_manager const&) = delete;
  Scripted_manager& operator=(Scripted_manager const&) = delete;

  std::vector<std::string> finish() {
    m_thread.join();
    return m_requests;
  }

 private:
  void serve(std::vector<std::string> const& replies) {
    int connections = 1;
    em_test::Fd peer = em_test::accept_one(m_listener);
    for (std::string const& reply : replies) {
      std::string request = em_test::read_message(peer.get());
      while (request.empty()) {  // the client dropped the connection
        peer = em_test::accept_one(m_listener);
        ++connections;
        request = em_test::read_message(peer.get());
      }
      m_requests.push_back(std::to_string(connections) + ":" + request);
      if (!reply.empty()) em_test::write_all(peer.get(), reply);
    }
    static_cast<void>(em_test::read_to_end(peer.get()));
  }

  em_test::Fd m_listener;
  std::vector<std::string> m_requests;
  std::thread m_thread;
};

class Manager_test : public Socket_dir_test {
 protected:
  void SetUp() override {
    Socket_dir_test::SetUp();
    std::string const config = dir.path() + "/groups.json";
    std::ofstream{config} << R"({"function_groups": [
        {"name": "MachineFG", "states": ["Off", "Startup", "Running"], "initial": "Startup"},
        {"name": "Lights", "states": ["Off", "On"]}]})";
    manager = std::make_unique<orva::platform::Exec_manager>(
        dir.path(), orva::platform::Exec_manager::load_function_groups(config));
    serving = std::thread{[this] { manager->run(); }};
  }
  void TearDown() override {
    manager->stop();
    serving.join();
  }

  std::unique_ptr<orva::platform::Exec_manager> manager;
  std::thread serving;
};

}  // namespace exec_test
