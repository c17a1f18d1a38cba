/*
 * Routes socket and poll calls to googlemock objects. A function's hooked call is a static object
 * shared by all code that names the same library tag; a mock's constructor points the hooks at its
 * own methods, and its destructor takes them off again. With call_real set, the constructor first
 * gives the mock methods defaults that run the real function, so a test can watch the traffic
 * without replacing it. Because the hooks belong to the tag and not to an object, mocks of one
 * class and tag work on the same state.
 */
#pragma once
/// The hooks and the operations of the socket and poll mock classes. Included by one
/// source unit of each mock library after it has completed its `Library` tag, which
/// names the library's lookup (Lookup::next or Lookup::first).

#include "tovo/mock/detail/mock_hook.h"
#include "tovo/mock/socket_mocks.h"

namespace tovo::mock {
namespace detail TOVO_MOCK_HIDDEN {

// Takes the tag first, while Hooked_call wants the signature first. The further template parameter
// of Hooked_call, which Thread_hooks sets for pthread_join, stays at its default here.
template <class Library, class Signature>
using Call = Hooked_call<Signature, Library>;

// The members are static inline, so a given Library has a single set of them: the hook that a mock
// installs on is the very object that the library's forwarders call.
template <class Library>
struct Socket_hooks {
  static inline Call<Library, int(int, int, int)> socket{"socket"};
  static inline Call<Library, int(int, sockaddr const*, unsigned int)> connect{"connect"};
  static inline Call<Library, int(int, int)> shutdown{"shutdown"};
  static inline Call<Library, int(int, int, int, void const*, unsigned int)> setsockopt{"setsockopt"};
  static inline Call<Library, int(int, sockaddr*, unsigned int*)> getpeername{"getpeername"};
  static inline Call<Library, int(int, sockaddr*, unsigned int*)> getsockname{"getsockname"};
  static inline Call<Library, int(int, sockaddr const*, unsigned int)> bind{"bind"};
  static inline Call<Library, long(int, void const*, unsigned long, int)> send{"send"};
  static inline Call<Library, long(int, msghdr const*, int)> sendmsg{"sendmsg"};
  static inline Call<Library, long(int, void const*, unsigned long, int, sockaddr const*, unsigned int)> sendto{
      "sendto"};
  // The buffer is char* here while recvfrom has void*, so a forwarder that is handed a void* must
  // cast: C++ has no implicit conversion in that direction.
  static inline Call<Library, long(int, char*, unsigned long, int)> recv{"recv"};
  static inline Call<Library, long(int, msghdr*, int)> recvmsg{"recvmsg"};
  static inline Call<Library, long(int, void*, unsigned long, int, sockaddr*, unsigned int*)> recvfrom{"recvfrom"};
  static inline Call<Library, int(int, sockaddr*, unsigned int*)> accept{"accept"};
  static inline Call<Library, int(int, int)> listen{"listen"};
  static inline Call<Library, int(pollfd*, unsigned long, int)> poll{"poll"};
  static inline Call<Library, int(pollfd*, unsigned long, timespec const*, sigset_t const*)> ppoll{"ppoll"};
};

}  // namespace TOVO_MOCK_HIDDEN
}  // namespace tovo::mock

namespace tovo::mock {

using testing::_;

// The defaults are set before the hooks are installed, so that a call arriving through a
// newly installed hook already finds them.

template <class L>
Socket<L>::Socket(bool call_real) {
  using H = detail::Socket_hooks<L>;
  // Without call_real no default is set, and googlemock answers a call that has no action with the
  // zero of its return type. For socket that is 0, which a caller reads as a valid descriptor, and
  // for connect or bind 0 means success, so a test that needs a failure must set an action.
  if (call_real) {
    ON_CALL(*this, socket(_, _, _)).WillByDefault(testing::Invoke(H::socket.real_action()));
    ON_CALL(*this, connect(_, _, _)).WillByDefault(testing::Invoke(H::connect.real_action()));
    ON_CALL(*this, shutdown(_, _)).WillByDefault(testing::Invoke(H::shutdown.real_action()));
    ON_CALL(*this, setsockopt(_, _, _, _, _)).WillByDefault(testing::Invoke(H::setsockopt.real_action()));
    ON_CALL(*this, getpeername(_, _, _)).WillByDefault(testing::Invoke(H::getpeername.real_action()));
    ON_CALL(*this, getsockname(_, _, _)).WillByDefault(testing::Invoke(H::getsockname.real_action()));
    ON_CALL(*this, bind(_, _, _)).WillByDefault(testing::Invoke(H::bind.real_action()));
  }
  // The 7 equals the number of add calls that follow. Mocking one more function here means raising
  // it to 8 and extending the defaults, the adds and the destructor together.
  detail::Installation<7> installation;
  installation.template add<&Socket::socket>(H::socket.hook, this);
  installation.template add<&Socket::connect>(H::connect.hook, this);
  installation.template add<&Socket::shutdown>(H::shutdown.hook, this);
  installation.template add<&Socket::setsockopt>(H::setsockopt.hook, this);
  installation.template add<&Socket::getpeername>(H::getpeername.hook, this);
  installation.template add<&Socket::getsockname>(H::getsockname.hook, this);
  installation.template add<&Socket::bind>(H::bind.hook, this);
  installation.commit();
}

// The body runs before the members are destroyed, so the hooks come off while the mock methods
// still exist. A test may have called a disable method earlier; that hook is then uninstalled a
// second time here, so uninstall has to tolerate a repeated call.
template <class L>
Socket<L>::~Socket() {
  disable_socket();
  disable_connect();
  disable_shutdown();
  disable_setsockopt();
  disable_getpeername();
  disable_getsockname();
  disable_bind();
}

// Takes only socket away from the mock and leaves the other six hooks alone. The hook belongs to L
// and uninstall receives no object, so the effect is not limited to this instance.
template <class L>
void Socket<L>::disable_socket() {
  detail::Socket_hooks<L>::socket.hook.uninstall();
}
template <class L>
void Socket<L>::disable_connect() {
  detail::Socket_hooks<L>::connect.hook.uninstall();
}
template <class L>
void Socket<L>::disable_shutdown() {
  detail::Socket_hooks<L>::shutdown.hook.uninstall();
}
template <class L>
void Socket<L>::disable_setsockopt() {
  detail::Socket_hooks<L>::setsockopt.hook.uninstall();
}
template <class L>
void Socket<L>::disable_getpeername() {
  detail::Socket_hooks<L>::getpeername.hook.uninstall();
}
template <class L>
void Socket<L>::disable_getsockname() {
  detail::Socket_hooks<L>::getsockname.hook.uninstall();
}
template <class L>
void Socket<L>::disable_bind() {
  detail::Socket_hooks<L>::bind.hook.uninstall();
}

template <class L>
Send<L>::Send(bool call_real) {
  using H = detail::Socket_hooks<L>;
  // With no default the three calls return 0, which for a non-empty buffer reads as nothing sent.
  // A caller that loops until all bytes are out would make no progress, so such a test needs an
  // action that returns a count, for instance 5 for a 5-byte buffer.
  if (call_real) {
    ON_CALL(*this, send(_, _, _, _)).WillByDefault(testing::Invoke(H::send.real_action()));
    ON_CALL(*this, sendmsg(_, _, _)).WillByDefault(testing::Invoke(H::sendmsg.real_action()));
    ON_CALL(*this, sendto(_, _, _, _, _, _)).WillByDefault(testing::Invoke(H::sendto.real_action()));
  }
  detail::Installation<3> installation;
  installation.template add<&Send::send>(H::send.hook, this);
  installation.template add<&Send::sendmsg>(H::sendmsg.hook, this);
  installation.template add<&Send::sendto>(H::sendto.hook, this);
  installation.commit();
}

template <class L>
Send<L>::~Send() {
  disable_send();
  disable_sendmsg();
  disable_sendto();
}

template <class L>
void Send<L>::disable_send() {
  detail::Socket_hooks<L>::send.hook.uninstall();
}
template <class L>
void Send<L>::disable_sendmsg() {
  detail::Socket_hooks<L>::sendmsg.hook.uninstall();
}
template <class L>
void Send<L>::disable_sendto() {
  detail::Socket_hooks<L>::sendto.hook.uninstall();
}

template <class L>
Recv<L>::Recv(bool call_real) {
  using H = detail::Socket_hooks<L>;
  // The fallback 0 has a meaning of its own here: on a stream socket it tells the caller that the
  // peer has closed its side.
  if (call_real) {
    ON_CALL(*this, recv(_, _, _, _)).WillByDefault(testing::Invoke(H::recv.real_action()));
    ON_CALL(*this, recvmsg(_, _, _)).WillByDefault(testing::Invoke(H::recvmsg.real_action()));
    ON_CALL(*this, recvfrom(_, _, _, _, _, _)).WillByDefault(testing::Invoke(H::recvfrom.real_action()));
  }
  detail::Installation<3> installation;
  installation.template add<&Recv::recv>(H::recv.hook, this);
  installation.template add<&Recv::recvmsg>(H::recvmsg.hook, this);
  installation.template add<&Recv::recvfrom>(H::recvfrom.hook, this);
  installation.commit();
}

template <class L>
Recv<L>::~Recv() {
  disable_recv();
  disable_recvmsg();
  disable_recvfrom();
}

template <class L>
void Recv<L>::disable_recv() {
  detail::Socket_hooks<L>::recv.hook.uninstall();
}
template <class L>
void Recv<L>::disable_recvmsg() {
  detail::Socket_hooks<L>::recvmsg.hook.uninstall();
}
template <class L>
void Recv<L>::disable_recvfrom() {
  detail::Socket_hooks<L>::recvfrom.hook.uninstall();
}

template <class L>
Accept<L>::Accept(bool call_real) {
  using H = detail::Socket_hooks<L>;
  if (call_real) ON_CALL(*this, accept(_, _, _)).WillByDefault(testing::Invoke(H::accept.real_action()));
  // A single hook is installed directly, without an Installation. The word template is required
  // because H depends on L; otherwise the compiler would read the following < as a less-than sign.
  H::accept.hook.template install<&Accept::accept>(this);
}

template <class L>
Accept<L>::~Accept() {
  detail::Socket_hooks<L>::accept.hook.uninstall();
}

template <class L>
Listen<L>::Listen(bool call_real) {
  using H = detail::Socket_hooks<L>;
  if (call_real) ON_CALL(*this, listen(_, _)).WillByDefault(testing::Invoke(H::listen.real_action()));
  H::listen.hook.template install<&Listen::listen>(this);
}

template <class L>
Listen<L>::~Listen() {
  detail::Socket_hooks<L>::listen.hook.uninstall();
}

template <class L>
Poll<L>::Poll(bool call_real) {
  using H = detail::Socket_hooks<L>;
  // With call_real false both calls return 0, which reads as a timeout with no descriptor ready,
  // and the pollfd entries, revents included, stay as the caller left them.
  if (call_real) {
    ON_CALL(*this, poll(_, _, _)).WillByDefault(testing::Invoke(H::poll.real_action()));
    ON_CALL(*this, ppoll(_, _, _, _)).WillByDefault(testing::Invoke(H::ppoll.real_action()));
  }
  detail::Installation<2> installation;
  installation.template add<&Poll::poll>(H::poll.hook, this);
  installation.template add<&Poll::ppoll>(H::ppoll.hook, this);
  installation.commit();
}

template <class L>
Poll<L>::~Poll() {
  // A further call added to Poll must be uninstalled here too, or its hook would outlive the mock
  // it points at.
  detail::Socket_hooks<L>::poll.hook.uninstall();
  detail::Socket_hooks<L>::ppoll.hook.uninstall();
}

}  // namespace tovo::mock
