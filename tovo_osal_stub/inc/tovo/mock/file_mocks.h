#pragma once
/// The glob and rename mock classes, written once for both mock libraries (see
/// tovo/mock/socket_mocks.h for the rules they share). Use them by the names of
/// tovo::osal::mock or tovo::testutils::mock.

#include <glob.h>
#include <gmock/gmock.h>

namespace tovo::mock {

/// Unscripted, glob returns 0 and leaves the glob_t untouched.
template <class Library>
class Glob {
 public:
  Glob();
  ~Glob();
  Glob(Glob const&) = delete;
  Glob& operator=(Glob const&) = delete;

  MOCK_METHOD(int, glob, (char const*, int, int (*)(char const*, int), glob_t*));
  MOCK_METHOD(void, globfree, (glob_t*));
};

template <class Library>
class Stdio {
 public:
  Stdio();
  ~Stdio();
  Stdio(Stdio const&) = delete;
  Stdio& operator=(Stdio const&) = delete;

  MOCK_METHOD(int, rename, (char const*, char const*));
};

}  // namespace tovo::mock
