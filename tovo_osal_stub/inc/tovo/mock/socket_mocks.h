#pragma once
/// The socket and poll mock classes, written once for both mock libraries: the OS-call
/// mocks (tovo::osal::mock, calls made through tovo::osal::posix) and the libc interposers
/// (tovo::testutils::mock, the libc functions themselves). Use them by the names of those
/// namespaces; `Library` tells the library whose hooks an object takes.
///
/// While an object lives, the calls of its group reach its mock methods, which a test
/// scripts with EXPECT_CALL and ON_CALL; before and after, they reach the real function.
/// At most one object of a class lives at a time: a second constructor throws
/// std::logic_error "Mock function already registered: <symbol>". With the call-real flag
/// true every method runs the real call unless scripted otherwise; with false, an
/// unscripted call returns 0 and writes nothing through its pointers.
///
/// No lock is held across a mock call, real default included: a real accept, recv or poll
/// that blocks holds back no other thread's call, through the same hook or another, and an
/// action may call the same function again, on its own thread or by waiting for another.
/// Calls through one hook may run at once on several threads (googletest's mocks allow
/// it). The object's destructor, and a disable_ member, wait until the calls in progress
/// on other threads through its hooks have returned, a blocked real call included.

#include <gmock/gmock.h>
#include <poll.h>
#include <sys/socket.h>
#include <csignal>

namespace tovo::mock {

template <class Library>
class Socket {
 public:
  explicit Socket(bool call_real);
  ~Socket();
  Socket(Socket const&) = delete;
  Socket& operator=(Socket const&) = delete;

  MOCK_METHOD(int, socket, (int, int, int));
  MOCK_METHOD(int, connect, (int, sockaddr const*, unsigned int));
  MOCK_METHOD(int, setsockopt, (int, int, int, void const*, unsigned int));
  MOCK_METHOD(int, shutdown, (int, int));
  MOCK_METHOD(int, getpeername, (int, sockaddr*, unsigned int*));
  MOCK_METHOD(int, getsockname, (int, sockaddr*, unsigned int*));
  MOCK_METHOD(int, bind, (int, sockaddr const*, unsigned int));

  /// Each frees one hook for the rest of the object's life: that call reaches the real
  /// function again while the others stay mocked.
  static void disable_socket();
  static void disable_connect();
  static void disable_setsockopt();
  static void disable_shutdown();
  static void disable_getpeername();
  static void disable_getsockname();
  static void disable_bind();
};

template <class Library>
class Send {
 public:
  explicit Send(bool call_real);
  ~Send();
  Send(Send const&) = delete;
  Send& operator=(Send const&) = delete;

  MOCK_METHOD(long, send, (int, void const*, unsigned long, int));
  MOCK_METHOD(long, sendmsg, (int, msghdr const*, int));
  MOCK_METHOD(long, sendto, (int, void const*, unsigned long, int, sockaddr const*, unsigned int));

  static void disable_send();
  static void disable_sendmsg();
  static void disable_sendto();
};

/// The receiving methods return an unsigned size whose 64 bits reach the caller as the
/// signed count: a scripted largest unsigned value arrives as -1.
template <class Library>
class Recv {
 public:
  explicit Recv(bool call_real);
  ~Recv();
  Recv(Recv const&) = delete;
  Recv& operator=(Recv const&) = delete;

  MOCK_METHOD(unsigned long, recv, (int, char*, unsigned long, int));
  MOCK_METHOD(unsigned long, recvmsg, (int, msghdr*, int));
  MOCK_METHOD(unsigned long, recvfrom, (int, void*, unsigned long, int, sockaddr*, unsigned int*));

  static void disable_recv();
  static void disable_recvmsg();
  static void disable_recvfrom();
};

template <class Library>
class Accept {
 public:
  explicit Accept(bool call_real);
  ~Accept();
  Accept(Accept const&) = delete;
  Accept& operator=(Accept const&) = delete;

  MOCK_METHOD(int, accept, (int, sockaddr*, unsigned int*));
};

template <class Library>
class Listen {
 public:
  explicit Listen(bool call_real);
  ~Listen();
  Listen(Listen const&) = delete;
  Listen& operator=(Listen const&) = delete;

  MOCK_METHOD(int, listen, (int, int));
};

template <class Library>
class Poll {
 public:
  explicit Poll(bool call_real);
  ~Poll();
  Poll(Poll const&) = delete;
  Poll& operator=(Poll const&) = delete;

  MOCK_METHOD(int, poll, (pollfd*, unsigned long, int));
  MOCK_METHOD(int, ppoll, (pollfd*, unsigned long, timespec const*, sigset_t const*));
};

}  // namespace tovo::mock
