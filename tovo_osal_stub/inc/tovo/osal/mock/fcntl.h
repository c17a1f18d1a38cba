#pragma once
/// Mock of open and fcntl made through tovo::osal::posix (rules: tovo/mock/socket_mocks.h).
/// The two- and three-argument forms of each call are separate methods. With the
/// call-real flag true every form runs the real call unless scripted.

#include <gmock/gmock.h>

namespace tovo::osal::mock {

class Fcntl {
 public:
  explicit Fcntl(bool call_real);
  ~Fcntl();
  Fcntl(Fcntl const&) = delete;
  Fcntl& operator=(Fcntl const&) = delete;

  MOCK_METHOD(int, open, (char const*, int));
  MOCK_METHOD(int, open, (char const*, int, unsigned int));
  MOCK_METHOD(int, fcntl, (int, int));
  MOCK_METHOD(int, fcntl, (int, int, int));

  /// The real calls, whatever the hooks hold.
  int call_real_open_2(char const* path, int flags);
  int call_real_open_3(char const* path, int flags, unsigned int mode);
  int call_real_fcntl_2(int fd, int command);
  int call_real_fcntl_3(int fd, int command, int argument);
};

}  // namespace tovo::osal::mock
