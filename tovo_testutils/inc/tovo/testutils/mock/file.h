#pragma once
/// Mocks of libc's glob, globfree and rename (see tovo/testutils/mock/interposers.h and
/// tovo/mock/file_mocks.h). Neither has a call-real flag: while one lives, its calls
/// return what the test scripts, or 0 with nothing written.

#include "tovo/mock/file_mocks.h"
#include "tovo/testutils/mock/library.h"

namespace tovo::testutils::mock {
using Glob = tovo::mock::Glob<Library>;
using Stdio = tovo::mock::Stdio<Library>;
}  // namespace tovo::testutils::mock

extern template class tovo::mock::Glob<tovo::testutils::mock::Library>;
extern template class tovo::mock::Stdio<tovo::testutils::mock::Library>;
