#pragma once
/// Mock of the unistd calls made through tovo::osal::posix (rules:
/// tovo/mock/socket_mocks.h). With the call-real flag true every method runs the real call
/// unless scripted; with false an unscripted call returns 0, or a null pointer for getcwd.
/// A real call that blocks (read of an empty pipe) holds back no other thread's call; the
/// destructor waits for it to return.

#include <gmock/gmock.h>

namespace tovo::osal::mock {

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
  MOCK_METHOD(char*, getcwd, (char*, unsigned long));
  MOCK_METHOD(int, rmdir, (char const*));
  MOCK_METHOD(int, symlink, (char const*, char const*));
  MOCK_METHOD(int, link, (char const*, char const*));
  MOCK_METHOD(int, unlink, (char const*));
  MOCK_METHOD(int, chown, (char const*, unsigned int, unsigned int));
  MOCK_METHOD(int, pipe, (int*));

  /// Each frees one hook for the rest of the object's life: that call reaches the real
  /// function again, without passing through googletest. There is none for getcwd.
  static void disable_close();
  static void disable_write();
  static void disable_read();
  static void disable_fdatasync();
  static void disable_readlink();
  static void disable_rmdir();
  static void disable_symlink();
  static void disable_link();
  static void disable_unlink();
  static void disable_chown();
  static void disable_pipe();
};

}  // namespace tovo::osal::mock
