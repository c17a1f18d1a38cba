#pragma once
// A socket directory of its own for each test, with the stand-in execution manager serving
// it on a thread, or a raw listener where a test scripts the manager's bytes itself.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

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

  em_test::Temp_dir dir;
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
