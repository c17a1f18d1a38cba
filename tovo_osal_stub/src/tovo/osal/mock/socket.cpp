// The socket and poll forwarders of tovo::osal::posix and their mock classes.

#include "tovo/osal/mock/socket.h"

#include "library_tag.h"
#include "tovo/mock/detail/socket_mocks_impl.h"
#include "tovo/osal/posix.h"

// A new mock class in the implementation header needs its own line here; otherwise units that see
// only its declaration would lack its constructor and destructor at link time.
template class tovo::mock::Socket<tovo::osal::mock::Library>;
template class tovo::mock::Send<tovo::osal::mock::Library>;
template class tovo::mock::Recv<tovo::osal::mock::Library>;
template class tovo::mock::Accept<tovo::osal::mock::Library>;
template class tovo::mock::Listen<tovo::osal::mock::Library>;
template class tovo::mock::Poll<tovo::osal::mock::Library>;

namespace tovo::osal::posix {
namespace {
using H = tovo::mock::detail::Socket_hooks<mock::Library>;
}  // namespace

// H::socket is the same static object that Socket<Library> installs its hook on, which is how the
// call finds the mock. The H:: qualifier matters: a plain socket(...) would name this very
// function and recurse without end.
int socket(int domain, int type, int protocol) { return H::socket(domain, type, protocol); }
int connect(int fd, sockaddr const* address, unsigned int length) { return H::connect(fd, address, length); }
int shutdown(int fd, int how) { return H::shutdown(fd, how); }
int setsockopt(int fd, int level, int name, void const* value, unsigned int length) {
  return H::setsockopt(fd, level, name, value, length);
}
int getpeername(int fd, sockaddr* address, unsigned int* length) { return H::getpeername(fd, address, length); }
int getsockname(int fd, sockaddr* address, unsigned int* length) { return H::getsockname(fd, address, length); }
int bind(int fd, sockaddr const* address, unsigned int length) { return H::bind(fd, address, length); }
long send(int fd, void const* buffer, unsigned long length, int flags) { return H::send(fd, buffer, length, flags); }
long sendmsg(int fd, msghdr const* message, int flags) { return H::sendmsg(fd, message, flags); }
// The two lengths differ in type and meaning: length counts the payload bytes, address_length the
// bytes of the address.
long sendto(int fd, void const* buffer, unsigned long length, int flags, sockaddr const* address,
            unsigned int address_length) {
  return H::sendto(fd, buffer, length, flags, address, address_length);
}
long recv(int fd, void* buffer, unsigned long length, int flags) {
  // The recv hook's signature has char*, so the void* is cast; the address itself does not change.
  return H::recv(fd, static_cast<char*>(buffer), length, flags);
}
long recvmsg(int fd, msghdr* message, int flags) { return H::recvmsg(fd, message, flags); }
long recvfrom(int fd, void* buffer, unsigned long length, int flags, sockaddr* address, unsigned int* address_length) {
  return H::recvfrom(fd, buffer, length, flags, address, address_length);
}
int accept(int fd, sockaddr* address, unsigned int* length) { return H::accept(fd, address, length); }
int listen(int fd, int backlog) { return H::listen(fd, backlog); }
// The timeout goes on as given, with no conversion to ppoll's form. A wait of 1500 here
// corresponds to a timespec of 1 second and 500000000 nanoseconds there.
int poll(pollfd* fds, unsigned long count, int timeout_ms) { return H::poll(fds, count, timeout_ms); }
int ppoll(pollfd* fds, unsigned long count, timespec const* timeout, sigset_t const* mask) {
  return H::ppoll(fds, count, timeout, mask);
}

}  // namespace tovo::osal::posix
