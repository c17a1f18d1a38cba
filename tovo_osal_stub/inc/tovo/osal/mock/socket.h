#pragma once
/// Socket and poll mocks of the OS abstraction: while an object lives, the calls of its
/// group that code makes through tovo::osal::posix reach its mock methods. The rules are
/// those of tovo/mock/socket_mocks.h. With the call-real flag false an unscripted call
/// returns 0: socket creates nothing, poll returns at once and leaves every revents alone.

#include "tovo/mock/socket_mocks.h"
#include "tovo/osal/mock/library.h"

namespace tovo::osal::mock {
using Socket = tovo::mock::Socket<Library>;
using Send = tovo::mock::Send<Library>;
using Recv = tovo::mock::Recv<Library>;
using Accept = tovo::mock::Accept<Library>;
using Listen = tovo::mock::Listen<Library>;
using Poll = tovo::mock::Poll<Library>;
}  // namespace tovo::osal::mock

extern template class tovo::mock::Socket<tovo::osal::mock::Library>;
extern template class tovo::mock::Send<tovo::osal::mock::Library>;
extern template class tovo::mock::Recv<tovo::osal::mock::Library>;
extern template class tovo::mock::Accept<tovo::osal::mock::Library>;
extern template class tovo::mock::Listen<tovo::osal::mock::Library>;
extern template class tovo::mock::Poll<tovo::osal::mock::Library>;
