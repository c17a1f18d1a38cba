#pragma once
/// The tag that selects the hooks of libtovo_osal_stub for the mock classes that it shares
/// with libtovo_testutils.

namespace tovo::osal::mock {
struct Library;
}  // namespace tovo::osal::mock
