// Links one of our libraries that calls the OS abstraction, and the double in its place,
// through pkg-config. Every call of tovo::osal::posix must reach the double: the test's
// own and, where READY_SIGNAL is defined, one made inside libready_signal.

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tovo/osal/mock/file.h"
#include "tovo/osal/posix.h"

#ifdef READY_SIGNAL
#include "tovo/kiv/startup/ready_signal.h"
#endif

namespace {

using testing::Return;
using testing::StrEq;

TEST(PkgConfigDouble, TheDoubleAnswersForEveryLibrary) {
  Dl_info where{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&tovo::osal::posix::getenv), &where), 0);
  EXPECT_THAT(where.dli_fname, testing::HasSubstr("libtovo_osal_stub.so"));

  tovo::osal::mock::Stdlib stdlib;
  EXPECT_CALL(stdlib, getenv(testing::_)).Times(testing::AnyNumber());  // unset, all others
  static char mocked[] = "mocked";
  EXPECT_CALL(stdlib, getenv(StrEq("ORVA_PROBE"))).WillOnce(Return(mocked));
  EXPECT_STREQ(tovo::osal::posix::getenv("ORVA_PROBE"), "mocked");
#ifdef READY_SIGNAL
  EXPECT_CALL(stdlib, getenv(StrEq("SOCKET_DIR"))).Times(testing::AtLeast(1));
  kiv_report_ready();
#endif
}

}  // namespace
