#pragma once
/// A scripted far end for code under test that drives a stream socket through asio,
/// without any network.
///
/// Create the peer before the code under test opens its socket. The peer opens a real
/// socket of the given domain and type and installs the Socket, Recv, Send and Listen mocks
/// of libtovo_testutils (so no other object of those classes may live meanwhile), with
/// defaults keyed on that socket's descriptor:
/// - socket() with the peer's domain and type, any protocol, returns that descriptor;
/// - connect, bind, listen, setsockopt, getpeername, getsockname and shutdown on it
///   succeed and write nothing through their pointers;
/// - every sendmsg on it counts as one write of the code under test and returns the length
///   of the message's first buffer; nothing sent is kept or compared;
/// - each recvmsg on it delivers the next scripted response into the message's first
///   buffer (and sets that buffer's length to the bytes delivered), by default only after a
///   write. A response longer than that buffer is spread over the following reads, which
///   need no further write.
/// Every other call, and every other descriptor, reaches libc; tests add expectations of
/// their own through the get_*_mocks accessors.
///
/// A read that finds nothing to deliver (no write since the last response, or every
/// response read) returns -1 with errno EAGAIN. The closing answer, given by every read
/// after close_on_read(true), and after the last response with close_after_all_read(true),
/// is 0 (end of stream) for an error code of zero or more, else -1 with errno set to the
/// code's absolute value (INT_MAX for INT_MIN). A message without buffers fails with EINVAL.
///
/// Two limits of asio matter here. asio calls sendmsg and recvmsg only for sequences of
/// buffers; with a single buffer it calls send and recv, which the peer leaves to libc
/// (the real socket is not connected, so they fail). And the peer signals no readiness on
/// the descriptor: an asio read started before the write that answers it, or any
/// asynchronous operation that waits for readiness, waits for good. Drive the exchange
/// with write_some and read_some over buffer sequences, writing first.
///
/// Responses are held by address, not copied: keep each response's bytes (for strings, the
/// strings and their container) alive and unchanged until it has been read. The peer takes
/// no lock: send and receive on its descriptor from one thread at a time, and call the
/// setters while neither runs. Destroy the peer before the code under test's descriptor
/// number can be reused: the destructor shuts that descriptor down, but never closes it.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tovo/testutils/mock/socket.h"
#include "tovo/testutils/mock/unistd.h"

namespace tovo::testutils::mock {

class AsioSocket {
 public:
  /// Throws std::logic_error "Could not open mock socket" when the real socket cannot be
  /// opened, and "Mock function already registered: ..." while another peer or a Socket,
  /// Recv, Send or Listen mock lives.
  AsioSocket(int domain, int type, int protocol);
  ~AsioSocket();
  AsioSocket(AsioSocket const&) = delete;
  AsioSocket& operator=(AsioSocket const&) = delete;

  /// The default actions of sendmsg and recvmsg on the peer's descriptor.
  long sendmsg_mock(int fd, msghdr const* message, int flags);
  long recvmsg_mock(int fd, msghdr* message, int flags);

  /// false lets the next response be read without a write first.
  void wait_for_inital_write(bool wait);
  void close_on_read(bool close);
  void close_after_all_read(bool close);
  void set_error_code(int code);

  /// Replace or extend the responses. Delivery resumes at the same index of the new
  /// sequence: replacing after two were read delivers the new third one next.
  void set_response_data(std::vector<std::pair<void*, std::size_t>> const& responses);
  void set_response_data(std::vector<std::string> const& responses);
  void add_response_data(std::pair<void*, std::size_t> const& response);
  void add_response_data(std::string const& response);

  int get_fdnumber() const;
  /// Views of the mocks, valid while the peer lives; the Unistd view is always null.
  Socket* get_socket_mocks() const;
  Recv* get_recv_mocks() const;
  Send* get_send_mocks() const;
  Unistd* get_unistd_mocks() const;
  Listen* get_listen_mocks() const;

 private:
  void setup_mocks(int domain, int type);
  long closing_answer() const;

  std::unique_ptr<Socket> m_socket;
  std::unique_ptr<Recv> m_recv;
  std::unique_ptr<Send> m_send;
  std::unique_ptr<Unistd> m_unistd;
  std::unique_ptr<Listen> m_listen;
  std::vector<std::pair<void*, std::size_t>> m_response_data;
  int m_fdnumber = -1;
  bool m_write_seen = false;
  std::size_t m_next_response = 0;
  bool m_close_on_read = false;
  bool m_close_after_all_read = false;
  int m_error_code = 0;
  std::size_t m_response_offset = 0;  // bytes of the next response already delivered
};

}  // namespace tovo::testutils::mock
