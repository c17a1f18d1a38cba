#pragma once
/// Mock of libc's close, fdatasync, write, read and readlink (see
/// tovo/testutils/mock/interposers.h). With the call-real flag true each runs the real call
/// unless scripted; with false an unscripted call returns 0 and writes nothing. Throws
/// std::logic_error "Mock function already registered: close" while another lives. No lock
/// is held across a call: a real read that blocks holds back no other thread's read; the
/// destructor waits for it to return.

#include <gmock/gmock.h>

namespace tovo::testutils::mock {

class Unistd {
 public:
  explicit Unistd(bool call_real);
  ~Unistd();
  Unistd(Unistd const&) = delete;
  Unistd& operator=(Unistd const&) = delete;

  MOCK_METHOD(int, close, (int));
  MOCK_METHOD(int, fdatasync, (int));
  MOCK_METHOD(long, write, (int, void const*, unsigned long));
  MOCK_METHOD(long, read, (int, void*, unsigned long));
  MOCK_METHOD(long, readlink, (char const*, char*, unsigned long));

  /// Each frees one hook for the rest of the object's life.
  static void disable_close();
  static void disable_write();
  static void disable_read();
  static void disable_fdatasync();
  static void disable_readlink();
};

}  // namespace tovo::testutils::mock
