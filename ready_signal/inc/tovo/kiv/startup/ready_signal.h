#pragma once
/// Readiness reporting for any process, also one that does not use the ara::exec classes:
/// kiv_report_ready() introduces the process to the execution manager (by the name in
/// "TALV_ORVA_EM_PROCESS_NAME", else "APP_INSTANCE_ID") and reports it running. It waits
/// for no answer and never fails visibly: when the manager cannot be reached, or does not
/// take the connection within half a second, the call simply returns. Safe from any thread; each call opens and closes
/// its own socket. A peer that closed the connection never raises SIGPIPE, and no signal setting is touched.

#ifdef __cplusplus
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tovo::kiv::startup {

/// Closes `fd` through the OS abstraction when destroyed, unless it is negative.
struct File_cleanup {
  explicit File_cleanup(int descriptor) noexcept : fd{descriptor} {}
  File_cleanup(File_cleanup const&) = delete;
  File_cleanup& operator=(File_cleanup const&) = delete;
  ~File_cleanup();

  int fd{-1};
};

class Execution_manager_config_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Execution_manager_internal_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Message 4000.
struct Message_application_hello {
  std::string process_name;
};

/// Message 4001; 0 is running.
struct Message_application_report_state {
  std::uint8_t execution_state{0};
};

std::string serialize(Message_application_hello const& message);
std::string serialize(Message_application_report_state const& message);

/// Says hello and reports the running state; swallows every failure.
void report_ready() noexcept;

/// How long connecting waits for a manager that does not take the connection: readiness
/// waits for no answer, so a manager that stalls must not hold up the process for long.
constexpr int kConnectTimeoutMs = 500;

/// A connected, non-blocking socket to `socket_name` in the directory that "SOCKET_DIR"
/// names (when set), else "TALV_ORVA_EM_SOCKET_DIR", else the default socket directory.
/// Throws std::system_error (EAGAIN) when the manager has not taken the connection within
/// kConnectTimeoutMs.
int connect_client_socket(std::string const& socket_name);

/// `default_dir`, or the directory that `variable` names, then '/' and `file_name`.
/// Throws Execution_manager_config_error when the variable names no directory.
std::string construct_full_filename(std::string const& default_dir, std::string const& file_name, char const* variable);

/// Writes `text` and its terminating NUL in one call and returns the count.
std::int64_t write_message(int fd, std::string const& text);

}  // namespace tovo::kiv::startup

extern "C" {
#endif

void kiv_report_ready(void);

#ifdef __cplusplus
}
#endif
