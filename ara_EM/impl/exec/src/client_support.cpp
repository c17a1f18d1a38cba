#include "ara/exec/client_support.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "ara/exec/em_errors.h"
#include "ara/exec/file_cleanup.h"
#include "ara/log/logging.h"
#include "client_common.h"

namespace ara::exec {

ara::log::Logger& get_client_logger() {
  static ara::log::Logger& logger = ara::log::CreateLogger("EM", "ara_exec logger", ara::log::LogLevel::kWarn);
  return logger;
}

namespace {

/// Set by the first check when only the deprecated variable names the socket directory:
/// the connections then take it from there. The environment stays as it was, since setenv
/// beside a getenv of another thread is undefined.
std::atomic<bool> old_dir_in_use{false};

/// The variable that names the socket directory for a new connection: the deprecated one
/// once a check found only it set.
char const* socket_dir_variable() {
  return old_dir_in_use.load() && std::getenv("TALV_ORVA_EM_SOCKET_DIR") == nullptr ? "SOCKET_DIR"
                                                                                    : "TALV_ORVA_EM_SOCKET_DIR";
}

}  // namespace

void old_socket_dir_var_check() {
  static std::once_flag checked;
  std::call_once(checked, [] {
    if (std::getenv("TALV_ORVA_EM_SOCKET_DIR") == nullptr && std::getenv("SOCKET_DIR") != nullptr) {
      old_dir_in_use.store(true);
      log_warn("Depricated environment variable SOCKET_DIR is used. Please update to TALV_ORVA_EM_SOCKET_DIR");
    }
  });
}

detail::Connection_ptr connect_logged(char const* socket_name, char const* prefix,
                                      detail::Client_connection::After_loss after_loss, bool check_old_dir) {
  try {
    if (check_old_dir) old_socket_dir_var_check();
    return std::make_shared<detail::Client_connection>(socket_name, std::string{}, after_loss);
  } catch (std::system_error const& e) {
    log_error(prefix + std::string{e.what()});
    throw;
  }
}

namespace detail {

Client_connection::Client_connection(std::string socket_name, std::string greeting, After_loss after_loss)
    : m_socket_name{std::move(socket_name)}, m_greeting{std::move(greeting)}, m_after_loss{after_loss} {
  m_fd = open();
}

int Client_connection::open() const {
  File_cleanup socket{connect_client_socket_in(socket_dir_variable(), m_socket_name, nullptr)};
  if (!m_greeting.empty()) send_message(socket.fd, m_greeting, nullptr);
  int const fd = socket.fd;
  socket.fd = -1;
  return fd;
}

Client_connection::~Client_connection() { close_client_socket(m_fd); }

void Client_connection::reconnect() {
  if (m_after_loss == After_loss::fail || m_socket_name.empty()) {
    m_state = Connection_state{};  // the transport fails on the ended socket by itself
    return;
  }
  // The dead descriptor goes first: at the descriptor limit it is the one a new socket takes.
  // Until a new connection stands, the next exchange tries again.
  close_client_socket(m_fd);
  m_fd = -1;
  m_state = Connection_state{};
  m_state.lost = true;
  m_fd = open();
  m_state.lost = false;
}

void Client_connection::end_lost() noexcept { shut_down_if_lost(m_fd, m_state); }

void Client_connection::greet(std::string greeting) {
  send_on(*this, greeting);
  std::lock_guard<std::mutex> lock{m_mutex};
  m_greeting = std::move(greeting);
}

void send_on(Client_connection& connection, std::string const& message) {
  if (message.empty() || message.find('\0') != std::string::npos) {
    send_message(-1, message, nullptr);  // refused before anything is sent: the pairing holds
  }
  connection.exchange([&message](int fd, Connection_state& state) {
    state.undelivered = false;
    try {
      send_message(fd, message, nullptr);
    } catch (Execution_manager_internal_error const&) {
      state.lost = true;  // cut: the manager has read part of it
      throw;
    } catch (std::system_error const& e) {
      state.lost = true;
      state.undelivered = refused_by_closed_peer(e);
      throw;
    }
  });
}

}  // namespace detail

}  // namespace ara::exec
