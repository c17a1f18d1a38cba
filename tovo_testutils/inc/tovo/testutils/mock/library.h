#pragma once
/// The tag that selects the hooks of libtovo_testutils for the mock classes that it shares
/// with libtovo_osal_stub.

namespace tovo::testutils::mock {
struct Library;
}  // namespace tovo::testutils::mock
