#pragma once
/// The thread, signal and device-control mock classes, written once for both mock
/// libraries (see tovo/mock/socket_mocks.h for the rules they share). Use them by the
/// names of tovo::osal::mock or tovo::testutils::mock.

#include <gmock/gmock.h>
#include <pthread.h>
#include <csignal>

namespace tovo::mock {

template <class Library>
class Ioctl {
 public:
  explicit Ioctl(bool call_real);
  ~Ioctl();
  Ioctl(Ioctl const&) = delete;
  Ioctl& operator=(Ioctl const&) = delete;

  MOCK_METHOD(int, ioctl, (int, unsigned long, void*));
};

/// Unscripted, pthread_create returns 0, starts no thread and leaves the id unwritten.
template <class Library>
class MThread {
 public:
  MThread();
  ~MThread();
  MThread(MThread const&) = delete;
  MThread& operator=(MThread const&) = delete;

  MOCK_METHOD(int, pthread_create, (unsigned long*, pthread_attr_t const*, void* (*)(void*), void*));
};

/// Its hook takes no lock, so a scripted join may block as long as it likes; in exchange
/// the object must outlive every pthread_join that went through its hook.
template <class Library>
class Thread_join {
 public:
  explicit Thread_join(bool call_real);
  ~Thread_join();
  Thread_join(Thread_join const&) = delete;
  Thread_join& operator=(Thread_join const&) = delete;

  MOCK_METHOD(int, pthread_join, (unsigned long, void**));
};

template <class Library>
class Thread_detach {
 public:
  explicit Thread_detach(bool call_real);
  ~Thread_detach();
  Thread_detach(Thread_detach const&) = delete;
  Thread_detach& operator=(Thread_detach const&) = delete;

  MOCK_METHOD(int, pthread_detach, (unsigned long));

  /// Detaches `thread` for real, whatever the hook holds.
  int call_real_pthread_detach(unsigned long thread) const;
};

/// Unscripted, sigaction installs nothing and leaves the old action unwritten.
template <class Library>
class Signal {
 public:
  Signal();
  ~Signal();
  Signal(Signal const&) = delete;
  Signal& operator=(Signal const&) = delete;

  MOCK_METHOD(int, sigaction, (int, struct ::sigaction const*, struct ::sigaction*));
};

}  // namespace tovo::mock
