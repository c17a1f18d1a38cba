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
#include <system_error>
#include <vector>

#include "ara/exec/io/io_wrapper_interface.h"

namespace ara::exec {

/// Guards what read_messages keeps for each socket between its calls.
extern std::mutex m_mux;

/// The adaptive run-state directory followed by "/ara_EM/".
std::string get_em_socket_path();
/// The adaptive configuration directory followed by "/ara_EM/".
std::string get_em_manifest_path();

/// The directory named by `env_var` (when set; it must be a directory) or `default_dir`
/// (which must end with '/'), followed by `file_name`. Throws Execution_manager_config_error.
std::string construct_full_filename(std::string const& default_dir, std::string const& file_name, char const* env_var);

/// A connected, non-blocking socket to `socket_name` in the directory that
/// "TALV_ORVA_EM_SOCKET_DIR" names, by default get_em_socket_path(). Connecting waits at
/// most kConnectTimeoutMs for a manager that does not accept (then std::system_error with
/// EAGAIN). Nothing leaks on failure.
int connect_client_socket(std::string const& socket_name, std::unique_ptr<io::Io_wrapper_interface> io);
/// As above, waiting at most `timeout_ms` (at least 1) for the manager to take the connection.
int connect_client_socket(std::string const& socket_name, std::unique_ptr<io::Io_wrapper_interface> io, int timeout_ms);

/// As above in the directory that `dir_variable` names (by default get_em_socket_path()).
int connect_client_socket_in(char const* dir_variable, std::string const& socket_name,
                             std::unique_ptr<io::Io_wrapper_interface> io);

/// How long connect_client_socket waits for the manager to take a connection.
constexpr int kConnectTimeoutMs = 10000;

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

/// What a connection keeps between its reads: the start of a message that a full read cut,
/// whether the last message ended with the read and not with a NUL (a NUL that follows
/// belongs to it), and whether the pairing of requests and replies was lost. A lost
/// connection takes no more requests: its owner closes it and connects again, or fails.
struct Connection_state {
  std::string tail;
  bool incomplete{false};
  bool dropping{false};  // the cut message is too long: the rest of it is dropped
  bool ended_without_nul{false};
  bool lost{false};
  /// Set with `lost` when the manager had closed the connection before it could take the
  /// last request whole: the send failed with EPIPE, or the read after it with ECONNRESET
  /// before any byte of an answer. Sending the request again on a new connection is safe.
  bool undelivered{false};
};

/// The complete messages of one read of at most 4096 bytes. A message that a full read cuts
/// is kept for this socket until a later read brings its NUL; a short read with nothing
/// pending ends its last message. A kept message beyond 1 MiB throws
/// Execution_manager_internal_error, and the rest of it, up to its NUL, is dropped as it
/// arrives. A closed peer gives an empty list. What is kept lives until close_client_socket.
std::vector<std::string> read_messages(int fd, std::unique_ptr<io::Io_wrapper_interface> io);

/// What one read brought: its complete messages, whether the peer closed the socket, whether
/// the end of a message is still awaited, and whether the read brought NUL bytes only.
struct Read_result {
  std::vector<std::string> messages;
  bool closed{false};
  bool incomplete{false};
  bool only_nul{false};
};
/// read_messages with the caller's wrapper and connection state, and the whole outcome.
Read_result read_available(int fd, io::Io_wrapper_interface& io, Connection_state& state);

/// Sends one request and collects its replies. First the input that waits on `fd` is read
/// and dropped: it was sent before the request, so it answers none of it. Then it waits and
/// reads on, within `timeout_ms` in all, until at least one message has come whole, a read
/// brought NUL bytes only (then the messages are empty), or the peer closed the socket (then
/// `closed` is set and the messages may be empty). A signal that interrupts the wait does not
/// end it. A time-out with nothing whole throws Execution_manager_timeout_error "Timed out
/// when waiting for EM response". Every failure after the request began to go out (a cut
/// send, a time-out, a failed read, a closed peer) sets `state.lost`: a late reply could not
/// be told from the next request's; a request that the manager never took whole also sets
/// `state.undelivered`. A connection already lost throws Execution_manager_internal_error
/// and sends nothing.
Read_result exchange_messages(int fd, std::string const& request, int timeout_ms,
                              std::unique_ptr<io::Io_wrapper_interface> send_io,
                              std::unique_ptr<io::Io_wrapper_interface> read_io, Connection_state& state);

/// Whether a failed send met a peer that had closed the connection (EPIPE, ECONNRESET):
/// then none of the message went out.
bool refused_by_closed_peer(std::system_error const& e) noexcept;

/// Shuts down `fd` for both directions when `state` is lost, so that a socket that its
/// owner cannot reconnect fails every later request instead of taking a late reply.
void shut_down_if_lost(int fd, Connection_state const& state) noexcept;

/// Forgets what read_messages keeps for `fd` and closes it.
void close_client_socket(int fd) noexcept;

}  // namespace ara::exec
