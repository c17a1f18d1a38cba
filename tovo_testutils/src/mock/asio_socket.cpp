/*
 * Plays the far end of a connection by answering calls on one real descriptor from a list of
 * responses. sendmsg_mock raises m_write_seen; recvmsg_mock then hands out the response at
 * m_next_response, over several reads if need be, and lowers the flag once that response is
 * complete. The setters change this same state without a lock, so they must not overlap with a
 * send or receive.
 */
#include "tovo/testutils/mock/asio_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace tovo::testutils::mock {

AsioSocket::AsioSocket(int domain, int type, int protocol) {
  // Comes before setup_mocks because the defaults installed there match on this number, and the
  // mocked socket() hands it out.
  m_fdnumber = ::socket(domain, type, protocol);
  if (m_fdnumber == -1) throw std::logic_error("Could not open mock socket");
  // A failure here leaves the socket open: while another peer lives, the descriptor
  // came from that peer's mock and is not ours to close.
  setup_mocks(domain, type);
}

AsioSocket::~AsioSocket() {
  m_response_data.clear();
  // The mocks go before the shutdown below: while m_socket lives, its default answers shutdown on
  // this descriptor with 0 and the real socket would stay untouched.
  m_socket.reset();
  m_recv.reset();
  m_send.reset();
  m_unistd.reset();
  ::shutdown(m_fdnumber, SHUT_RDWR);
}

void AsioSocket::setup_mocks(int domain, int type) {
  using testing::_;
  using testing::Return;
  int const fd = m_fdnumber;
  m_socket = std::make_unique<Socket>(true);
  // ON_CALL sets only a default answer, so a test that never makes one of these calls does not
  // fail, and a test may still add its own EXPECT_CALL.
  ON_CALL(*m_socket, socket(domain, type, _)).WillByDefault(Return(fd));
  ON_CALL(*m_socket, connect(fd, _, _)).WillByDefault(Return(0));
  ON_CALL(*m_socket, getpeername(fd, _, _)).WillByDefault(Return(0));
  ON_CALL(*m_socket, getsockname(fd, _, _)).WillByDefault(Return(0));
  ON_CALL(*m_socket, setsockopt(fd, _, _, _, _)).WillByDefault(Return(0));
  ON_CALL(*m_socket, shutdown(fd, _)).WillByDefault(Return(0));
  ON_CALL(*m_socket, bind(fd, _, _)).WillByDefault(Return(0));

  m_recv = std::make_unique<Recv>(true);
  ON_CALL(*m_recv, recvmsg(fd, _, _)).WillByDefault(testing::Invoke(this, &AsioSocket::recvmsg_mock));

  m_send = std::make_unique<Send>(true);
  ON_CALL(*m_send, sendmsg(fd, _, _)).WillByDefault(testing::Invoke(this, &AsioSocket::sendmsg_mock));

  m_listen = std::make_unique<Listen>(true);
  ON_CALL(*m_listen, listen(fd, _)).WillByDefault(Return(0));
}

long AsioSocket::sendmsg_mock(int /*fd*/, msghdr const* message, int /*flags*/) {
  if (message == nullptr || message->msg_iovlen == 0 || message->msg_iov == nullptr) {
    errno = EINVAL;
    return -1;
  }
  // A flag, not a count: two writes in a row still release a single response.
  m_write_seen = true;
  // Buffers of 4 and 6 bytes give 4, which the caller sees as a partial write.
  return static_cast<long>(message->msg_iov[0].iov_len);
}

long AsioSocket::recvmsg_mock(int /*fd*/, msghdr* message, int /*flags*/) {
  if (message == nullptr || message->msg_iovlen == 0 || message->msg_iov == nullptr) {
    errno = EINVAL;
    return -1;
  }
  // Tested first, so it ends the stream even when no write was seen or responses remain unread.
  if (m_close_on_read) return closing_answer();
  if (!m_write_seen || m_next_response >= m_response_data.size()) {
    if (m_write_seen && m_close_after_all_read) return closing_answer();
    errno = EAGAIN;
    return -1;
  }
  auto const [start, length] = m_response_data[m_next_response];
  iovec& buffer = message->msg_iov[0];
  // A 10-byte response read through 4-byte buffers arrives as 4, 4 and 2 bytes, with the offset
  // going 4, 8, 10. Only at 10 does the block below reset it and move to the next response.
  std::size_t const count = std::min(length - m_response_offset, buffer.iov_len);
  // The guard keeps memcpy away from pointers that may be null when there is nothing to copy. An
  // empty response still counts as delivered, and its reader gets 0.
  if (count > 0) std::memcpy(buffer.iov_base, static_cast<char const*>(start) + m_response_offset, count);
  buffer.iov_len = count;
  m_response_offset += count;
  if (m_response_offset == length) {
    m_response_offset = 0;
    m_write_seen = false;
    ++m_next_response;
  }
  return static_cast<long>(count);
}

long AsioSocket::closing_answer() const {
  // A code of 5 returns 0 and leaves errno alone; a code of -5 returns -1 with errno 5.
  if (m_error_code >= 0) return 0;
  errno = m_error_code == INT_MIN ? INT_MAX : -m_error_code;  // INT_MIN's absolute value is no int
  return -1;
}

// Uses the flag that a write sets, so false releases one response and later ones need a write
// again; true also forgets a write already seen.
void AsioSocket::wait_for_inital_write(bool wait) { m_write_seen = !wait; }
void AsioSocket::close_on_read(bool close) { m_close_on_read = close; }
void AsioSocket::close_after_all_read(bool close) { m_close_after_all_read = close; }
void AsioSocket::set_error_code(int code) { m_error_code = code; }

// A replaced sequence holds new responses: a part-delivered one is not continued.
void AsioSocket::set_response_data(std::vector<std::pair<void*, std::size_t>> const& responses) {
  m_response_data = responses;
  m_response_offset = 0;
}
void AsioSocket::set_response_data(std::vector<std::string> const& responses) {
  m_response_data.clear();
  m_response_offset = 0;
  // The loop variable must stay a reference: the stored pointers would dangle if they pointed into
  // a per-iteration copy.
  for (std::string const& response : responses)
    add_response_data(response);
}
void AsioSocket::add_response_data(std::pair<void*, std::size_t> const& response) {
  // Appending after everything was read lets delivery go on, since m_next_response already equals
  // the new entry's index.
  m_response_data.push_back(response);
}
void AsioSocket::add_response_data(std::string const& response) {
  // The cast only fits the pair's type; recvmsg_mock reads through a const pointer. Short strings
  // may keep their bytes inside the string object, so moving the string can invalidate this
  // address.
  m_response_data.emplace_back(const_cast<char*>(response.data()), response.size());
}

int AsioSocket::get_fdnumber() const { return m_fdnumber; }
Socket* AsioSocket::get_socket_mocks() const { return m_socket.get(); }
Recv* AsioSocket::get_recv_mocks() const { return m_recv.get(); }
Send* AsioSocket::get_send_mocks() const { return m_send.get(); }
Unistd* AsioSocket::get_unistd_mocks() const { return m_unistd.get(); }
Listen* AsioSocket::get_listen_mocks() const { return m_listen.get(); }

}  // namespace tovo::testutils::mock
