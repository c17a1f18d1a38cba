// The interposed socket and poll calls and their mocks.

#undef _FORTIFY_SOURCE  // our definitions meet libc's plain declarations
#include <poll.h>
#include <sys/socket.h>

#include "library_tag.h"
#include "tovo/mock/detail/socket_mocks_impl.h"
#include "tovo/testutils/mock/socket.h"

// Emits the code that the extern template lines in socket.h refer to. The public header only
// declares Library; library_tag.h completes it for this unit.
template class tovo::mock::Socket<tovo::testutils::mock::Library>;
template class tovo::mock::Send<tovo::testutils::mock::Library>;
template class tovo::mock::Recv<tovo::testutils::mock::Library>;
template class tovo::mock::Accept<tovo::testutils::mock::Library>;
template class tovo::mock::Listen<tovo::testutils::mock::Library>;
template class tovo::mock::Poll<tovo::testutils::mock::Library>;

namespace {
using H = tovo::mock::detail::Socket_hooks<tovo::testutils::mock::Library>;
}  // namespace

// Those that libc declares non-throwing are declared so too: an exception inside them
// ends the process.
extern "C" {

// AsioSocket's constructor arrives here through ::socket, and with no Socket mock alive the call
// goes on to the real one, which yields the peer's descriptor.
int socket(int domain, int type, int protocol) noexcept { return H::socket(domain, type, protocol); }
// Has no noexcept, like the send, receive, accept and poll calls below: glibc treats these as
// cancellation points that may unwind, so an exception thrown by a mock action can reach the
// caller.
int connect(int fd, sockaddr const* address, socklen_t length) { return H::connect(fd, address, length); }
int shutdown(int fd, int how) noexcept { return H::shutdown(fd, how); }
int setsockopt(int fd, int level, int name, void const* value, socklen_t length) noexcept {
  return H::setsockopt(fd, level, name, value, length);
}
int getpeername(int fd, sockaddr* address, socklen_t* length) noexcept { return H::getpeername(fd, address, length); }
int getsockname(int fd, sockaddr* address, socklen_t* length) noexcept { return H::getsockname(fd, address, length); }
int bind(int fd, sockaddr const* address, socklen_t length) noexcept { return H::bind(fd, address, length); }
ssize_t send(int fd, void const* buffer, size_t length, int flags) { return H::send(fd, buffer, length, flags); }
// While an AsioSocket lives, asio's gathered writes pass through here to sendmsg_mock.
ssize_t sendmsg(int fd, msghdr const* message, int flags) { return H::sendmsg(fd, message, flags); }
ssize_t sendto(int fd, void const* buffer, size_t length, int flags, sockaddr const* to, socklen_t to_length) {
  return H::sendto(fd, buffer, length, flags, to, to_length);
}
ssize_t recv(int fd, void* buffer, size_t length, int flags) {
  // The hook wants a char*, and C++ does not convert void* to it implicitly; recvfrom below passes
  // its buffer uncast.
  return H::recv(fd, static_cast<char*>(buffer), length, flags);
}
// The caller's own msghdr is passed on, not a copy, so the buffer length that recvmsg_mock stores
// is visible to the caller afterwards.
ssize_t recvmsg(int fd, msghdr* message, int flags) { return H::recvmsg(fd, message, flags); }
ssize_t recvfrom(int fd, void* buffer, size_t length, int flags, sockaddr* from, socklen_t* from_length) {
  return H::recvfrom(fd, buffer, length, flags, from, from_length);
}
int accept(int fd, sockaddr* address, socklen_t* length) { return H::accept(fd, address, length); }
int listen(int fd, int backlog) noexcept { return H::listen(fd, backlog); }
int poll(pollfd* fds, nfds_t count, int timeout_ms) { return H::poll(fds, count, timeout_ms); }
// Both pointers pass through unread, so a null timeout, which ppoll takes as waiting without
// limit, needs no special case here.
int ppoll(pollfd* fds, nfds_t count, timespec const* timeout, sigset_t const* mask) {
  return H::ppoll(fds, count, timeout, mask);
}

}  // extern "C"
