#include "tovo/kiv/startup/ready_signal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "ara/exec/detail/client_socket.h"
#include "tovo/osal/common.h"
#include "tovo/osal/posix.h"

namespace tovo::kiv::startup {
namespace {

using ara::exec::detail::throw_system_error;

/// The calls that open the manager's socket, made through the OS abstraction.
struct Osal_calls {
  int socket(int domain, int type, int protocol) const { return tovo::osal::posix::socket(domain, type, protocol); }
  int set_send_timeout(int fd, timeval const& limit) const {
    return tovo::osal::posix::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  int connect(int fd, sockaddr const* address, unsigned int length) const {
    return tovo::osal::posix::connect(fd, address, length);
  }
  int get_flags(int fd) const { return tovo::osal::posix::fcntl(fd, F_GETFL); }
  int set_flags(int fd, int flags) const { return tovo::osal::posix::fcntl(fd, F_SETFL, flags); }
};

std::string const& default_socket_dir() {
  static std::string const dir = tovo::osal::common::join_path(
      {tovo::osal::common::get_full_runstate_dir(), tovo::osal::common::get_adaptive_dir(), "ara_EM"});
  return dir;
}

std::string message_text(unsigned id, unsigned field) {
  return std::to_string(id) + '\n' + std::to_string(field) + '\n';
}

}  // namespace

File_cleanup::~File_cleanup() {
  if (fd >= 0) static_cast<void>(tovo::osal::posix::close(fd));
}

std::string serialize(Message_application_hello const& message) { return "4000\n" + message.process_name + '\n'; }

std::string serialize(Message_application_report_state const& message) {
  return message_text(4001, message.execution_state);
}

std::string construct_full_filename(std::string const& default_dir, std::string const& file_name,
                                    char const* variable) {
  std::string result = default_dir;
  if (char const* value = tovo::osal::posix::getenv(variable)) {
    struct stat status {};
    if (tovo::osal::posix::stat(value, &status) != 0) {
      throw Execution_manager_config_error{std::string{"Error: stat() failed for "} + variable + "=" + value};
    }
    if (!S_ISDIR(status.st_mode)) {
      throw Execution_manager_config_error{std::string{"Error: "} + variable + "=" + value + " is not a directory"};
    }
    result = value;
  }
  if (result.empty() || result.back() != '/') result.push_back('/');
  return result + file_name;
}

int connect_client_socket(std::string const& socket_name) {
  char const* variable = tovo::osal::posix::getenv("SOCKET_DIR") != nullptr ? "SOCKET_DIR" : "TALV_ORVA_EM_SOCKET_DIR";
  std::string const path = construct_full_filename(default_socket_dir(), socket_name, variable);
  return ara::exec::detail::connect_nonblocking_socket<File_cleanup, Execution_manager_config_error>(path, Osal_calls{},
                                                                                                     kConnectTimeoutMs);
}

std::int64_t write_message(int fd, std::string const& text) {
  // send with MSG_NOSIGNAL: a closed peer fails the call with EPIPE instead of raising
  // SIGPIPE, and the caller's signal dispositions and mask stay untouched.
  long const written = tovo::osal::posix::send(fd, text.c_str(), text.size() + 1, MSG_NOSIGNAL);
  if (written < 0) throw_system_error(errno, "write_message: write() failed");
  if (static_cast<std::size_t>(written) != text.size() + 1) {
    throw Execution_manager_internal_error{"write_message: write incomplete, "};
  }
  return written;
}

void report_ready() noexcept {
  try {
    File_cleanup socket{connect_client_socket("execution_client.0.sock")};
    char const* name = tovo::osal::posix::getenv("TALV_ORVA_EM_PROCESS_NAME");
    if (name == nullptr) name = tovo::osal::posix::getenv("APP_INSTANCE_ID");
    if (name == nullptr) {
      throw Execution_manager_config_error{"ExecutionClient: missing environment variable TALV_ORVA_EM_PROCESS_NAME"};
    }
    write_message(socket.fd, serialize(Message_application_hello{name}));
    write_message(socket.fd, serialize(Message_application_report_state{0}));
  } catch (...) {  // NOLINT(bugprone-empty-catch): readiness reporting never fails visibly
  }
}

}  // namespace tovo::kiv::startup

extern "C" void kiv_report_ready(void) { tovo::kiv::startup::report_ready(); }
