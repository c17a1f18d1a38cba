#pragma once
/// Whether the process has begun to exit: from then on the mock library answers without
/// reaching the mock object, whose expectations have been verified.

namespace mock {
bool retired() noexcept;
}  // namespace mock
