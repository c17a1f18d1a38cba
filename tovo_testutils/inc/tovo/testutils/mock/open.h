#pragma once
/// Mock of libc's open (see tovo/testutils/mock/interposers.h). An open whose flags ask for
/// a mode (O_CREAT, or all bits of O_TMPFILE) reaches the three-argument method with that
/// mode; every other open reaches the two-argument method. With the call-real flag true
/// both open files for real unless scripted; with false an unscripted open returns 0.
/// Throws std::logic_error "Mock function already registered: open" while another lives.

#include <gmock/gmock.h>

namespace tovo::testutils::mock {

class Open {
 public:
  explicit Open(bool call_real);
  ~Open();
  Open(Open const&) = delete;
  Open& operator=(Open const&) = delete;

  MOCK_METHOD(int, open, (char const*, int));
  MOCK_METHOD(int, open, (char const*, int, unsigned int));

  /// The real open, whatever the hooks hold.
  int call_real_open_2(char const* path, int flags);
  int call_real_open_3(char const* path, int flags, unsigned int mode);
};

}  // namespace tovo::testutils::mock
