#include "ara/exec/transport.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <system_error>

#include "ara/exec/detail/client_socket.h"
#include "ara/exec/em_errors.h"
#include "ara/exec/file_cleanup.h"
#include "ara/exec/io/io_wrapper.h"
#include "tovo/core/expects.h"
#include "tovo/osal/common.h"

namespace ara::exec {

std::mutex m_mux;

namespace {

// m_mux is held across fork, so that a child finds the kept states whole and the lock free:
// a child that only exits still closes its clients' sockets, which takes the lock. It is
// held only for a few map operations, so a fork waits no longer.
void hold_for_fork() { m_mux.lock(); }
void release_after_fork() { m_mux.unlock(); }
[[maybe_unused]] bool const held_across_fork =
    ::pthread_atfork(hold_for_fork, release_after_fork, release_after_fork) == 0;

constexpr std::size_t kReadBufferSize = 4096;
constexpr std::size_t kMaxPendingMessage = std::size_t{1} << 20U;

using detail::system_message;
using detail::throw_system_error;

/// The calls that open the manager's socket, made through a wrapper (the send time-out,
/// which the wrapper has no call for, directly).
struct Wrapped_calls {
  io::Io_wrapper_interface& io;
  int socket(int domain, int type, int protocol) const { return io.do_socket(domain, type, protocol); }
  /// Cannot fail on a socket; a scripted wrapper's descriptor may be none, and its connect
  /// does not wait anyway.
  static int set_send_timeout(int fd, timeval const& limit) {
    static_cast<void>(::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit));
    return 0;
  }
  int connect(int fd, sockaddr const* address, unsigned int length) const { return io.do_connect(fd, address, length); }
  int get_flags(int fd) const { return io.do_fcntl(fd, F_GETFL, 0); }
  int set_flags(int fd, int flags) const { return io.do_fcntl(fd, F_SETFL, flags); }
};

/// Tells a socket from a later one that got the same descriptor number.
struct Socket_identity {
  dev_t device{0};
  ino_t inode{0};

  static Socket_identity of(int fd) noexcept {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return {};
    return {status.st_dev, status.st_ino};
  }
  bool operator==(Socket_identity const& other) const noexcept {
    return device == other.device && inode == other.inode;
  }
};

/// What read_messages keeps for a socket whose owner keeps no state of its own.
struct Kept_state {
  Socket_identity identity;
  Connection_state state;
};

/// Guarded by m_mux. Never destroyed, so a thread still reading at exit finds it.
std::map<int, Kept_state>& kept_states() {
  static auto* const table = new std::map<int, Kept_state>;
  return *table;
}

/// The kept state of `fd`, started afresh when it belonged to an earlier socket of that number.
Connection_state& kept_state(int fd) {
  Socket_identity const identity = Socket_identity::of(fd);
  Kept_state& kept = kept_states()[fd];
  if (!(kept.identity == identity)) kept = Kept_state{identity, {}};
  return kept.state;
}

void split_messages(char const* begin, char const* end, std::vector<std::string>& out) {
  while (begin < end) {
    char const* nul = std::find(begin, end, '\0');
    if (nul != begin) out.emplace_back(begin, nul);
    begin = nul + 1;
  }
}

int remaining_ms(int timeout_ms, std::chrono::steady_clock::time_point deadline) {
  if (timeout_ms < 0) return -1;
  auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

Read_result read_block(int fd, io::Io_wrapper_interface& io, Connection_state& state, bool dropped = false);
int connect_in(char const* dir_variable, std::string const& socket_name, std::unique_ptr<io::Io_wrapper_interface> io,
               int timeout_ms);

/// Whether bytes wait on `fd` now, unread; the end of the stream is none. One cheap call:
/// it runs before every request.
bool input_waits(int fd) {
  int waiting = 0;
  return ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
}

/// Reads and drops the input that waits before a request: none of it answers the request.
/// A message cut in the middle whose rest is still to come could not be told from the
/// answer, and so loses the connection.
void drop_waiting_input(int fd, io::Io_wrapper_interface& io, Connection_state& state) {
  while (input_waits(fd)) {
    try {
      if (read_block(fd, io, state, /*dropped=*/true).closed) return;  // the request meets the closed peer
    } catch (std::exception const&) {
      return;  // the request that follows meets the failure itself
    }
  }
  if (state.incomplete) {
    state.lost = true;
    throw Execution_manager_internal_error{"exchange: a message of an earlier answer is still arriving"};
  }
}

/// Waits until `fd` has input, within `deadline` (none when `timeout_ms` is negative); a
/// signal that interrupts the wait does not end it.
void wait_within(int fd, int timeout_ms, std::chrono::steady_clock::time_point deadline, io::Io_wrapper_interface& io) {
  while (true) {
    pollfd entry{fd, POLLIN, 0};
    int const result = io.do_poll(&entry, 1, remaining_ms(timeout_ms, deadline));
    if (result > 0) return;
    if (result == 0) throw Execution_manager_timeout_error{"Timed out when waiting for EM response"};
    int const error = io.get_errno();
    if (error != EINTR) throw_system_error(error, "poll() call failed: " + system_message(error));
  }
}

int wait_with(int fd, int timeout_ms, std::string const& what, io::Io_wrapper_interface& io) {
  pollfd entry{fd, POLLIN, 0};
  int const result = io.do_poll(&entry, 1, timeout_ms);
  if (result < 0) {
    int const error = io.get_errno();
    throw_system_error(error, "poll() call failed: " + system_message(error));
  }
  if (result == 0) throw Execution_manager_timeout_error{"Timed out when waiting for " + what};
  return result;
}

std::int64_t send_with(int fd, std::string const& message, io::Io_wrapper_interface& io) {
  if (message.empty()) throw Execution_manager_internal_error{"send_message: empty string given"};
  if (message.find('\0') != std::string::npos) {
    throw Execution_manager_internal_error{"send_message: message holds a NUL byte"};
  }
  std::int64_t const sent = io.do_send(fd, message.c_str(), message.size() + 1, MSG_NOSIGNAL);
  if (sent < 0) throw_system_error(errno, "send_message: send() failed");
  if (static_cast<std::size_t>(sent) != message.size() + 1) {
    throw Execution_manager_internal_error{"send_message: write incomplete, "};
  }
  return sent;
}

/// One read of at most one block, split into messages, continuing what `state` keeps. A
/// message joined across reads is shown on standard output, unless it is `dropped`.
Read_result read_block(int fd, io::Io_wrapper_interface& io, Connection_state& state, bool dropped) {
  std::array<char, kReadBufferSize>
      block;  // NOLINT(cppcoreguidelines-pro-type-member-init): only the bytes read are used
  std::int64_t const count = io.do_read(fd, block.data(), block.size());
  if (count < 0) {
    int const error = io.get_errno();
    throw_system_error(error, "read_messages: read() call failed: " + system_message(error));
  }
  Read_result result;
  if (count == 0) {
    result.closed = true;
    return result;
  }
  char const* begin = block.data();
  char const* end = begin + count;
  bool const only_nul = std::all_of(begin, end, [](char c) { return c == '\0'; });
  if (state.ended_without_nul && *begin == '\0') ++begin;  // the NUL of a message already ended
  state.ended_without_nul = false;
  if (state.incomplete) {
    // Only a NUL ends a message that an earlier read cut, however short the reads.
    char const* nul = std::find(begin, end, '\0');
    if (!state.dropping && state.tail.size() + static_cast<std::size_t>(nul - begin) > kMaxPendingMessage) {
      state.tail.clear();
      state.incomplete = nul == end;
      state.dropping = state.incomplete;  // the rest of the message, up to its NUL, goes with it
      state.lost = true;                  // and no answer can be told apart from it
      throw Execution_manager_internal_error{"read_messages: message longer than 1 MiB"};
    }
    if (!state.dropping) state.tail.append(begin, nul);
    if (nul == end) {
      result.incomplete = true;
      return result;
    }
    if (!state.dropping && !dropped) {
      std::cout << "Complete msg: " << state.tail << '\n' << std::flush;
      result.messages.push_back(std::move(state.tail));
    }
    state.tail.clear();
    state.incomplete = false;
    state.dropping = false;
    begin = nul + 1;
  }
  if (begin < end && end[-1] != '\0') {
    if (static_cast<std::size_t>(count) == block.size()) {
      // A full read may have cut its last message: keep its start for the next read.
      auto const last_nul = std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(begin), '\0');
      char const* tail_begin = last_nul.base();
      state.tail.assign(tail_begin, end);
      state.incomplete = true;
      result.incomplete = true;
      end = tail_begin;
    } else {
      state.ended_without_nul = true;  // a short read ends its last message
    }
  }
  split_messages(begin, end, result.messages);
  result.only_nul = only_nul && begin == block.data();
  return result;
}

}  // namespace

std::string get_em_socket_path() { return tovo::osal::common::get_full_adaptive_runstate_dir() + "/ara_EM/"; }

std::string get_em_manifest_path() { return tovo::osal::common::get_full_adaptive_sysconf_dir() + "/ara_EM/"; }

std::string construct_full_filename(std::string const& default_dir, std::string const& file_name, char const* env_var) {
  if (default_dir.empty() || default_dir.back() != '/') {
    throw Execution_manager_config_error{"construct_full_filename: Default dir must end with '/': " + default_dir};
  }
  std::string result = default_dir;
  if (char const* value = std::getenv(env_var)) {
    struct stat status {};
    int const error = ::stat(value, &status) != 0 ? errno : (S_ISDIR(status.st_mode) ? 0 : ENOTDIR);
    if (error != 0) {
      throw Execution_manager_config_error{"Invalid path! Error: " + system_message(error) + " in env: " + env_var +
                                           "=" + value};
    }
    result = value;
    if (result.empty() || result.back() != '/') result.push_back('/');
  }
  return result + file_name;
}

int connect_client_socket(std::string const& socket_name, std::unique_ptr<io::Io_wrapper_interface> io) {
  return connect_client_socket(socket_name, std::move(io), kConnectTimeoutMs);
}

int connect_client_socket(std::string const& socket_name, std::unique_ptr<io::Io_wrapper_interface> io,
                          int timeout_ms) {
  return connect_in("TALV_ORVA_EM_SOCKET_DIR", socket_name, std::move(io), timeout_ms);
}

int connect_client_socket_in(char const* dir_variable, std::string const& socket_name,
                             std::unique_ptr<io::Io_wrapper_interface> io) {
  return connect_in(dir_variable, socket_name, std::move(io), kConnectTimeoutMs);
}

namespace {
int connect_in(char const* dir_variable, std::string const& socket_name, std::unique_ptr<io::Io_wrapper_interface> io,
               int timeout_ms) {
  if (!io) io = std::make_unique<io::Io_wrapper>();
  std::string const path = construct_full_filename(get_em_socket_path(), socket_name, dir_variable);
  return detail::connect_nonblocking_socket<File_cleanup, Execution_manager_config_error>(path, Wrapped_calls{*io},
                                                                                          timeout_ms);
}
}  // namespace

std::int64_t send_message(int fd, std::string const& message, std::unique_ptr<io::Io_wrapper_interface> io) {
  if (io) return send_with(fd, message, *io);
  io::Io_wrapper default_io;
  return send_with(fd, message, default_io);
}

bool is_input_available(int fd, int timeout_ms, std::unique_ptr<io::Io_wrapper_interface> io) {
  if (fd < 0) throw Execution_manager_internal_error{"is_input_available(): negative file descriptor"};
  if (!io) io = std::make_unique<io::Io_wrapper>();
  pollfd entry{fd, POLLIN, 0};
  int const result = io->do_poll(&entry, 1, timeout_ms);
  if (result < 0) {
    int const error = io->get_errno();
    throw_system_error(error, "poll() call failed: " + system_message(error));
  }
  if ((entry.revents & POLLHUP) != 0) throw Execution_manager_internal_error{"poll() returned POLLHUP"};
  if ((entry.revents & POLLERR) != 0) throw Execution_manager_internal_error{"poll() returned POLLERR"};
  if ((entry.revents & POLLNVAL) != 0) throw Execution_manager_internal_error{"poll() returned POLLNVAL"};
  return result > 0 && (entry.revents & POLLIN) != 0;
}

int wait_for_input_available(int fd, int timeout_ms, std::string const& what,
                             std::unique_ptr<io::Io_wrapper_interface> const& io) {
  ORVA_EXPECTS(io != nullptr);
  return wait_with(fd, timeout_ms, what, *io);
}

void wait_for_input_available(int fd, int timeout_ms, std::string const& what) {
  if (fd < 0) throw Execution_manager_internal_error{"is_input_available(): negative file descriptor"};
  io::Io_wrapper io;
  wait_with(fd, timeout_ms, what, io);
}

std::vector<std::string> read_messages(int fd, std::unique_ptr<io::Io_wrapper_interface> io) {
  if (!io) io = std::make_unique<io::Io_wrapper>();
  Connection_state state;
  {
    std::lock_guard<std::mutex> lock{m_mux};
    state = kept_state(fd);
  }
  // The read itself runs unlocked; a caller that shares the socket between threads
  // serialises its reads anyway, or their messages would interleave.
  Read_result result;
  try {
    result = read_block(fd, *io, state);
  } catch (...) {
    std::lock_guard<std::mutex> lock{m_mux};
    kept_state(fd) = std::move(state);
    throw;
  }
  std::lock_guard<std::mutex> lock{m_mux};
  kept_state(fd) = std::move(state);
  return std::move(result.messages);
}

Read_result read_available(int fd, io::Io_wrapper_interface& io, Connection_state& state) {
  return read_block(fd, io, state);
}

Read_result exchange_messages(int fd, std::string const& request, int timeout_ms,
                              std::unique_ptr<io::Io_wrapper_interface> send_io,
                              std::unique_ptr<io::Io_wrapper_interface> read_io, Connection_state& state) {
  state.undelivered = false;
  if (state.lost) throw Execution_manager_internal_error{"exchange: the connection to the execution manager is lost"};
  io::Io_wrapper default_io;
  drop_waiting_input(fd, default_io, state);
  io::Io_wrapper_interface& reader = read_io ? *read_io : default_io;
  try {
    try {
      send_with(fd, request, send_io ? *send_io : default_io);
    } catch (std::system_error const& e) {
      state.undelivered = refused_by_closed_peer(e);  // nothing of it went out
      throw;
    }
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds{std::max(timeout_ms, 0)};
    Read_result replies;
    while (true) {
      try {
        wait_within(fd, timeout_ms, deadline, default_io);
      } catch (Execution_manager_timeout_error const&) {
        if (replies.messages.empty()) throw;
        state.lost = true;  // the end of a later message is still to come
        return replies;
      }
      Read_result read;
      try {
        read = read_block(fd, reader, state);
      } catch (std::system_error const& e) {
        // A Unix socket resets only when the peer closed with some of what it was sent
        // unread: the end of this request, since nothing was sent after it.
        state.undelivered = e.code().value() == ECONNRESET && replies.messages.empty() && !state.incomplete;
        throw;
      }
      std::move(read.messages.begin(), read.messages.end(), std::back_inserter(replies.messages));
      replies.closed = read.closed;
      replies.incomplete = read.incomplete;
      replies.only_nul = read.only_nul && replies.messages.empty();
      if (replies.closed) state.lost = true;
      if (replies.closed || replies.only_nul || (!replies.messages.empty() && !replies.incomplete)) return replies;
    }
  } catch (...) {
    // A cut or failed send, a time-out, a failed read: whatever comes later cannot be paired.
    state.lost = true;
    throw;
  }
}

bool refused_by_closed_peer(std::system_error const& e) noexcept {
  return e.code().category() == std::system_category() && (e.code().value() == EPIPE || e.code().value() == ECONNRESET);
}

void shut_down_if_lost(int fd, Connection_state const& state) noexcept {
  if (state.lost && fd >= 0) static_cast<void>(::shutdown(fd, SHUT_RDWR));
}

void close_client_socket(int fd) noexcept {
  if (fd < 0) return;
  {
    std::lock_guard<std::mutex> lock{m_mux};
    kept_states().erase(fd);
  }
  static_cast<void>(::close(fd));
}

}  // namespace ara::exec
