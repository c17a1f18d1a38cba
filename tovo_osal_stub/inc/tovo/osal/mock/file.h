#pragma once
/// Glob, statvfs, rename and getenv mocks of the OS abstraction (rules:
/// tovo/mock/socket_mocks.h). None has a call-real flag: while one lives, every call of
/// its group returns what the test scripts, or 0 (a null pointer for getenv, as for an
/// unset variable) with nothing written to the caller's buffers.

#include <gmock/gmock.h>
#include <sys/statvfs.h>

#include "tovo/mock/file_mocks.h"
#include "tovo/osal/mock/library.h"

namespace tovo::osal::mock {

using Glob = tovo::mock::Glob<Library>;
using Stdio = tovo::mock::Stdio<Library>;

class Statvfs {
 public:
  Statvfs();
  ~Statvfs();
  Statvfs(Statvfs const&) = delete;
  Statvfs& operator=(Statvfs const&) = delete;

  MOCK_METHOD(int, statvfs, (char const*, struct ::statvfs*));
};

class Stdlib {
 public:
  Stdlib();
  ~Stdlib();
  Stdlib(Stdlib const&) = delete;
  Stdlib& operator=(Stdlib const&) = delete;

  MOCK_METHOD(char*, getenv, (char const*));
};

}  // namespace tovo::osal::mock

extern template class tovo::mock::Glob<tovo::osal::mock::Library>;
extern template class tovo::mock::Stdio<tovo::osal::mock::Library>;
