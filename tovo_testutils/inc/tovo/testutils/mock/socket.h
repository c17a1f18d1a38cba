/*
 * Binds the shared socket and poll mock templates to the Library tag, giving tests short names for
 * mocks that this library's interposers serve.
 */
#pragma once
/// Mocks of libc's socket and poll calls (see tovo/testutils/mock/interposers.h and
/// tovo/mock/socket_mocks.h).

#include "tovo/mock/socket_mocks.h"
#include "tovo/testutils/mock/library.h"

namespace tovo::testutils::mock {
using Socket = tovo::mock::Socket<Library>;
using Send = tovo::mock::Send<Library>;
using Recv = tovo::mock::Recv<Library>;
using Accept = tovo::mock::Accept<Library>;
using Listen = tovo::mock::Listen<Library>;
using Poll = tovo::mock::Poll<Library>;
}  // namespace tovo::testutils::mock

// Keeps including units from instantiating the class implicitly. The definitions are emitted once,
// in socket.cpp, so a mock class added here needs a matching line there.
extern template class tovo::mock::Socket<tovo::testutils::mock::Library>;
extern template class tovo::mock::Send<tovo::testutils::mock::Library>;
extern template class tovo::mock::Recv<tovo::testutils::mock::Library>;
extern template class tovo::mock::Accept<tovo::testutils::mock::Library>;
extern template class tovo::mock::Listen<tovo::testutils::mock::Library>;
extern template class tovo::mock::Poll<tovo::testutils::mock::Library>;
