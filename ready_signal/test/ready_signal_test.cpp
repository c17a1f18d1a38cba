#include "tovo/kiv/startup/ready_signal.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "em_test_support.h"

namespace {

class Ready_signal : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char const* name : {"SOCKET_DIR", "TALV_ORVA_EM_SOCKET_DIR", "TALV_ORVA_EM_PROCESS_NAME", "APP_INSTANCE_ID"}) {
      ::unsetenv(name);
    }
    ::setenv("TALV_ORVA_EM_SOCKET_DIR", dir.path().c_str(), 1);
    listener = em_test::listen_at(dir.path() + "/execution_client.0.sock");
  }

  /// What the call wrote on the one connection it made, or nullptr when it made none.
  std::unique_ptr<std::string> written() {
    pollfd entry{listener.get(), POLLIN, 0};
    if (::poll(&entry, 1, 0) != 1) return nullptr;
    em_test::Fd connection = em_test::accept_one(listener);
    return std::make_unique<std::string>(em_test::read_to_end(connection.get()));
  }

  em_test::Temp_dir dir;
  em_test::Fd listener;
};

TEST_F(Ready_signal, SaysHelloAndReportsRunning) {
  ::setenv("TALV_ORVA_EM_PROCESS_NAME", "demo_app", 1);
  ::setenv("APP_INSTANCE_ID", "old_name", 1);
  kiv_report_ready();
  auto const bytes = written();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, em_test::bytes("4000\ndemo_app\n\0"
                                   "4001\n0\n\0"));
}

TEST_F(Ready_signal, FallsBackToTheDeprecatedNames) {
  em_test::Temp_dir other;
  em_test::Fd other_listener = em_test::listen_at(other.path() + "/execution_client.0.sock");
  ::setenv("SOCKET_DIR", other.path().c_str(), 1);  // the deprecated name wins here
  ::setenv("APP_INSTANCE_ID", "old_name", 1);
  kiv_report_ready();
  EXPECT_FALSE(written());
  em_test::Fd connection = em_test::accept_one(other_listener);
  EXPECT_EQ(em_test::read_to_end(connection.get()), em_test::bytes("4000\nold_name\n\0"
                                                                   "4001\n0\n\0"));
}

TEST_F(Ready_signal, FailsSilently) {
  kiv_report_ready();  // no process name: connected, nothing written, closed
  auto const bytes = written();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, "");

  ::setenv("TALV_ORVA_EM_PROCESS_NAME", "demo_app", 1);
  std::string const file = dir.path() + "/plain";
  std::ofstream{file} << "x";
  ::setenv("TALV_ORVA_EM_SOCKET_DIR", file.c_str(), 1);
  kiv_report_ready();
  EXPECT_FALSE(written());

  ::setenv("TALV_ORVA_EM_SOCKET_DIR", (dir.path() + "/absent").c_str(), 1);
  kiv_report_ready();
  listener.reset();
  ::setenv("TALV_ORVA_EM_SOCKET_DIR", dir.path().c_str(), 1);
  kiv_report_ready();  // nobody listening
}

TEST(Ready_signal_text, NamesTheUnusableDirectory) {
  ::setenv("X_DIR", "/proc/self/status", 1);
  try {
    tovo::kiv::startup::construct_full_filename("/d", "s", "X_DIR");
    ADD_FAILURE();
  } catch (tovo::kiv::startup::Execution_manager_config_error const& e) {
    EXPECT_STREQ(e.what(), "Error: X_DIR=/proc/self/status is not a directory");
  }
  ::unsetenv("X_DIR");
  EXPECT_EQ(tovo::kiv::startup::construct_full_filename("/d", "s", "X_DIR"), "/d/s");
}

TEST_F(Ready_signal, GivesUpOnAManagerThatNeverTakesTheConnection) {
  ::setenv("TALV_ORVA_EM_PROCESS_NAME", "demo_app", 1);
  listener.reset();
  ::unlink((dir.path() + "/execution_client.0.sock").c_str());
  em_test::Stalled_listener const stalled = em_test::stalled_listener_at(dir.path() + "/execution_client.0.sock");
  kiv_report_ready();  // returns: the manager is as good as absent
  pollfd entry{stalled.listener.get(), POLLIN, 0};
  EXPECT_EQ(::poll(&entry, 1, 0), 1);  // only the connection that waited before is queued
}

}  // namespace
