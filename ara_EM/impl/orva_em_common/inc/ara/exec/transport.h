#pragma once
/// The socket transport of the execution-management protocol. Each kind of client has one
/// Unix-domain stream socket "<kind>.0.sock" in the execution manager's socket directory;
/// a message goes out as its text and one NUL byte, and what arrives is split at NUL bytes.
///
/// Failed system calls throw std::system_error with the error number and a text naming the
/// call; the other failures throw the classes of em_errors.h. Every function may be called
/// from any thread. Descriptors from connect_client_socket belong to the caller.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ara/exec/io/io_wrapper_interface.h"

namespace ara::exec {

/// Guards the pending input of every socket that read_messages keeps.
extern std::mutex m_mux;

/// The adaptive run-state directory followed by "/ara_EM/".
std::string get_em_socket_path();
/// The adaptive configuration directory followed by "/ara_EM/".
std::string get_em_manifest_path();

/// The directory named by `env_var` (when set; it must be a directory) or `default_dir`
/// (which must end with '/'), followed by `file_name`. Throws Execution_manager_config_error.
std::string construct_full_filename(std::string const& default_dir, std::string const& file_name, char const* env_var);

/// A connected, non-blocking socket to `socket_name` in the directory that
/// "TALV_ORVA_EM_SOCKET_DIR" names, by default get_em_socket_path(). Nothing leaks on failure.
int connect_client_socket(std::string const& socket_name, std::unique_ptr<io::Io_wrapper_interface> io);

/// Sends `message` and its terminating NUL in one call and returns the bytes sent. An empty
/// message, a message holding a NUL byte (it would reach the peer as two messages) and a
/// short send throw Execution_manager_internal_error; nothing is sent for the first two.
std::int64_t send_message(int fd, std::string const& message, std::unique_ptr<io::Io_wrapper_interface> io);

/// True when input can be read within `timeout_ms`; a hang-up, error or invalid descriptor
/// that poll reports throws Execution_manager_internal_error.
bool is_input_available(int fd, int timeout_ms, std::unique_ptr<io::Io_wrapper_interface> io);

/// Waits until `fd` has input or `timeout_ms` has passed; -1 waits without limit. Returns
/// the positive poll result; a time-out throws Execution_manager_timeout_error naming `what`.
/// Borrows `io`, which must not be empty.
int wait_for_input_available(int fd, int timeout_ms, std::string const& what,
                             std::unique_ptr<io::Io_wrapper_interface> const& io);
/// As above with a default wrapper; a negative `fd` throws Execution_manager_internal_error.
void wait_for_input_available(int fd, int timeout_ms, std::string const& what);

/// The complete messages of one read of at most 4096 bytes. A message that a full read cuts
/// is kept for this socket until a later read brings its NUL; a short read with nothing
/// pending ends its last message. A kept message beyond 1 MiB throws
/// Execution_manager_internal_error, and the rest of it, up to its NUL, is dropped as it
/// arrives. A closed peer gives an empty list.
std::vector<std::string> read_messages(int fd, std::unique_ptr<io::Io_wrapper_interface> io);

/// What one read brought: its complete messages, whether the peer closed the socket, and
/// whether the end of a message is still awaited.
struct Read_result {
  std::vector<std::string> messages;
  bool closed{false};
  bool incomplete{false};
};
/// read_messages with the caller's wrapper and the whole outcome of the read.
Read_result read_available(int fd, io::Io_wrapper_interface& io);

/// Sends one request and collects its replies: waits and reads on, within `timeout_ms` in
/// all, until at least one message has come whole, a read brought NUL bytes only (then the
/// messages are empty), or the peer closed the socket (then `closed` is set and the
/// messages may be empty). A signal that interrupts the wait does not end it. A time-out
/// with nothing whole throws Execution_manager_timeout_error "Timed out when waiting for EM
/// response". Every failure after the request went out abandons its replies (see
/// abandon_replies), so that a late reply is not taken for the next request's (a reply later
/// still cannot be told apart: the protocol numbers no requests).
Read_result exchange_messages(int fd, std::string const& request, int timeout_ms,
                              std::unique_ptr<io::Io_wrapper_interface> send_io,
                              std::unique_ptr<io::Io_wrapper_interface> read_io);

/// Gives up on the replies that `fd` still owes: from the next exchange on, the input that
/// waits before each request is read and dropped, and so is the rest of a message that was
/// cut. For the callers of exchange_messages whose reading of a reply fails.
void abandon_replies(int fd);

/// Forgets what read_messages keeps for `fd` and closes it. The clients close their sockets
/// through this, so that a later socket with the same number starts clean.
void close_client_socket(int fd) noexcept;

}  // namespace ara::exec
