#include "ara/exec/transport.h"

#include <fcntl.h>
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

constexpr std::size_t kReadBufferSize = 4096;
constexpr std::size_t kMaxPendingMessage = std::size_t{1} << 20U;

using detail::system_message;
using detail::throw_system_error;

/// The calls that open the manager's socket, made through a wrapper.
struct Wrapped_calls {
  io::Io_wrapper_interface& io;
  int socket(int domain, int type, int protocol) const { return io.do_socket(domain, type, protocol); }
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

/// What is kept for one socket between reads: the unfinished end of a message, whether that
/// message is to be dropped when it ends (it belongs to a reply that was given up on), and
/// whether a reply was given up on, so that its late arrival must be dropped before a new
/// request.
struct Pending_input {
  Socket_identity identity;
  std::string tail;
  bool incomplete{false};
  bool dropping{false};
  bool stale{false};
};

/// Guarded by m_mux. Never destroyed, so a worker thread still reading at exit finds it.
std::map<int, Pending_input>& pending_inputs() {
  static auto* const table = new std::map<int, Pending_input>;
  return *table;
}

/// The entry of `fd`, dropped first when it belonged to an earlier socket of that number.
std::map<int, Pending_input>::iterator find_pending(int fd) {
  auto& table = pending_inputs();
  auto it = table.find(fd);
  if (it != table.end() && !(it->second.identity == Socket_identity::of(fd))) {
    table.erase(it);
    return table.end();
  }
  return it;
}

Pending_input& pending_entry(int fd) {
  auto it = find_pending(fd);
  if (it != pending_inputs().end()) return it->second;
  Pending_input& entry = pending_inputs()[fd];
  entry.identity = Socket_identity::of(fd);
  return entry;
}

void forget_if_idle(std::map<int, Pending_input>::iterator it) {
  if (!it->second.incomplete && !it->second.stale) pending_inputs().erase(it);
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

/// A cut message still to come is dropped when it ends, instead of being delivered.
void drop_cut_message(Pending_input& pending) {
  if (!pending.incomplete) return;
  pending.tail.clear();
  pending.dropping = true;
}

/// Whether input waits on `fd` now; a signal does not end the look.
bool input_waits(int fd, io::Io_wrapper_interface& io) {
  while (true) {
    pollfd entry{fd, POLLIN, 0};
    int const result = io.do_poll(&entry, 1, 0);
    if (result < 0 && io.get_errno() == EINTR) continue;
    return result > 0 && (entry.revents & POLLIN) != 0;
  }
}

/// Drops, on a socket whose reply was given up on, all input that waits and the rest of a
/// message that it cut, so that none of it is taken for the answer to the next request.
void discard_stale_input(int fd) {
  {
    std::lock_guard<std::mutex> lock{m_mux};
    auto it = find_pending(fd);
    if (it == pending_inputs().end() || !it->second.stale) return;
    drop_cut_message(it->second);
  }
  io::Io_wrapper io;
  while (input_waits(fd, io)) {
    try {
      if (read_available(fd, io).closed) return;
    } catch (std::exception const&) {
      return;  // the request that follows meets the failure itself
    }
    std::lock_guard<std::mutex> lock{m_mux};
    auto it = find_pending(fd);
    if (it != pending_inputs().end()) drop_cut_message(it->second);
  }
}

void mark_stale(int fd) {
  std::lock_guard<std::mutex> lock{m_mux};
  pending_entry(fd).stale = true;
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

/// One read of at most one block, split into messages. `ended_dropped` tells that the
/// block ended a message that was being dropped.
Read_result read_block(int fd, io::Io_wrapper_interface& io, bool& ended_dropped) {
  std::array<char, kReadBufferSize> block{};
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

  std::lock_guard<std::mutex> lock{m_mux};
  auto pending = find_pending(fd);
  if (pending != pending_inputs().end() && pending->second.incomplete) {
    // Only a NUL ends a message that an earlier read cut, however short the reads.
    Pending_input& entry = pending->second;
    char const* nul = std::find(begin, end, '\0');
    if (!entry.dropping && entry.tail.size() + static_cast<std::size_t>(nul - begin) > kMaxPendingMessage) {
      if (nul == end) {
        drop_cut_message(entry);  // the rest of the message, up to its NUL, goes with it
      } else {
        entry.tail.clear();
        entry.incomplete = false;
        forget_if_idle(pending);
      }
      throw Execution_manager_internal_error{"read_messages: message longer than 1 MiB"};
    }
    if (!entry.dropping) entry.tail.append(begin, nul);
    if (nul == end) {
      result.incomplete = true;
      return result;
    }
    if (entry.dropping) {
      ended_dropped = true;
    } else {
      std::cout << "Complete msg: " << entry.tail << '\n' << std::flush;
      result.messages.push_back(std::move(entry.tail));
    }
    entry.tail.clear();
    entry.incomplete = false;
    entry.dropping = false;
    forget_if_idle(pending);
    begin = nul + 1;
  }
  if (static_cast<std::size_t>(count) == block.size() && block.back() != '\0') {
    // A full read may have cut its last message: keep its start for the next read.
    auto const last_nul = std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(begin), '\0');
    char const* tail_begin = last_nul.base();
    Pending_input& entry = pending_entry(fd);
    entry.tail.assign(tail_begin, end);
    entry.incomplete = true;
    result.incomplete = true;
    end = tail_begin;
  }
  split_messages(begin, end, result.messages);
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
  if (!io) io = std::make_unique<io::Io_wrapper>();
  std::string const path = construct_full_filename(get_em_socket_path(), socket_name, "TALV_ORVA_EM_SOCKET_DIR");
  return detail::connect_nonblocking_socket<File_cleanup, Execution_manager_config_error>(path, Wrapped_calls{*io});
}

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
  return read_available(fd, *io).messages;
}

Read_result read_available(int fd, io::Io_wrapper_interface& io) {
  bool ended_dropped = false;
  return read_block(fd, io, ended_dropped);
}

Read_result exchange_messages(int fd, std::string const& request, int timeout_ms,
                              std::unique_ptr<io::Io_wrapper_interface> send_io,
                              std::unique_ptr<io::Io_wrapper_interface> read_io) {
  discard_stale_input(fd);
  io::Io_wrapper default_io;
  try {
    send_with(fd, request, send_io ? *send_io : default_io);
  } catch (Execution_manager_internal_error const&) {
    mark_stale(fd);  // a short send: the manager may still answer what it got
    throw;
  }
  io::Io_wrapper_interface& reader = read_io ? *read_io : default_io;
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds{std::max(timeout_ms, 0)};
  Read_result replies;
  try {
    while (true) {
      try {
        wait_within(fd, timeout_ms, deadline, default_io);
      } catch (Execution_manager_timeout_error const&) {
        if (!replies.messages.empty()) {
          mark_stale(fd);
          return replies;
        }
        throw;
      }
      bool ended_dropped = false;
      Read_result read = read_block(fd, reader, ended_dropped);
      bool const nothing_but_nul = read.messages.empty() && !read.incomplete && !read.closed && !ended_dropped;
      std::move(read.messages.begin(), read.messages.end(), std::back_inserter(replies.messages));
      replies.closed = read.closed;
      replies.incomplete = read.incomplete;
      if (replies.closed || nothing_but_nul || (!replies.messages.empty() && !replies.incomplete)) return replies;
    }
  } catch (...) {
    mark_stale(fd);
    throw;
  }
}

void abandon_replies(int fd) { mark_stale(fd); }

void close_client_socket(int fd) noexcept {
  if (fd < 0) return;
  {
    std::lock_guard<std::mutex> lock{m_mux};
    pending_inputs().erase(fd);
  }
  static_cast<void>(::close(fd));
}

}  // namespace ara::exec
