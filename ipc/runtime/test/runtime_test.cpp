/*
 * Exercises the registry, its tokens and the error conversion with a fake technology that opens
 * nothing. Each fake increments a counter owned by the test when it is destroyed, which shows when
 * the runtime lets go of it. Its fixed errors, seen after conversion, show which overload was
 * reached. Several tests destroy tokens at awkward moments: after an explicit unregistration,
 * after the runtime, or inside the token factory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "tovo/kiv/ipc/runtime.h"

namespace {
using namespace tovo::kiv::ipc;
using tovo::kiv::ipc::common::Execution_context;
using tovo::kiv::ipc::common::Uri;

// A technology that counts its destructions and answers with fixed errors.
struct Fake_technology final : detail::Technology_base {
  explicit Fake_technology(int& destroyed, Acceptor_error acceptor = Acceptor_error::address_in_use)
      : m_destroyed{destroyed}, m_acceptor{acceptor} {}
  ~Fake_technology() override { ++m_destroyed; }
  // Always gives a different error from the default of the overload without credentials, so a test
  // can tell which of the two the runtime called.
  tovo::core::Result<Acceptor, Acceptor_error> make_ipc_acceptor(Execution_context, Uri, common::POSIX_credentials,
                                                                 std::size_t) override {
    return tovo::core::Result<Acceptor, Acceptor_error>{Acceptor_error::credentials_not_supported};
  }
  tovo::core::Result<Acceptor, Acceptor_error> make_ipc_acceptor(Execution_context, Uri, std::size_t) override {
    return tovo::core::Result<Acceptor, Acceptor_error>{m_acceptor};
  }
  tovo::core::Result<Initiator, Initiator_error> make_ipc_initiator(Execution_context, Uri) override {
    return tovo::core::Result<Initiator, Initiator_error>{Initiator_error::invalid_address};
  }
  // A reference, so the counter has to outlive the technology.
  int& m_destroyed;
  Acceptor_error m_acceptor;
};

// Moving the handle moves only a pointer, so the counter rises once per technology however often
// the handle is passed on.
Technology fake(int& destroyed, Acceptor_error acceptor = Acceptor_error::address_in_use) {
  return Technology{std::make_unique<Fake_technology>(destroyed, acceptor)};
}

// The fake ignores its context, so a null one is enough.
Execution_context no_executor() { return Execution_context{nullptr}; }

TEST(IpcRuntimeErrors, ConvertEveryTechnologyError) {
  // Indexed by the technology's error, holding the runtime's: acceptor error 1 (address_in_use)
  // gives 3, and initiator error 6 (invalid_address) gives 10.
  int const expected_acceptor[] = {6, 3, 4, 5, 6, 7, 8, 9};
  int const expected_initiator[] = {9, 6, 6, 6, 4, 6, 10};
  // Both enumerations have a fixed 8-bit underlying type, so each value from 0 to 255 is a valid
  // argument; those past the tables must give 6 (failed).
  for (int v = 0; v < 256; ++v) {
    auto const a = static_cast<int>(convert_to_runtime_error(static_cast<Acceptor_error>(v)));
    auto const i = static_cast<int>(convert_to_runtime_error(static_cast<Initiator_error>(v)));
    EXPECT_EQ(a, v < 8 ? expected_acceptor[v] : 6) << "acceptor " << v;
    EXPECT_EQ(i, v < 7 ? expected_initiator[v] : 6) << "initiator " << v;
  }
}

TEST(IpcRuntime, RoutesBySchemeAndConvertsErrors) {
  int destroyed = 0;
  Runtime runtime{create_registration_token};
  // The token has to be kept: dropping it would unregister the technology before the requests
  // below.
  auto token = runtime.register_technology(fake(destroyed), "qnxmp");
  ASSERT_TRUE(token.HasValue());
  EXPECT_EQ(runtime.make_ipc_acceptor(no_executor(), Uri{"qnxmp:/a"}).Error(), Runtime_error::address_in_use);
  EXPECT_EQ(runtime.make_ipc_acceptor(no_executor(), Uri{"qnxmp:/a"}, {}, 0).Error(),
            Runtime_error::credentials_not_supported);
  EXPECT_EQ(runtime.make_ipc_initiator(no_executor(), Uri{"qnxmp:/a"}).Error(),
            Runtime_error::invalid_initiator_address);
  EXPECT_EQ(runtime.make_ipc_initiator(no_executor(), Uri{"uds:/a"}).Error(), Runtime_error::no_technology);
  EXPECT_EQ(destroyed, 0);
}

TEST(IpcRuntime, SecondRegistrationOfANameIsRefusedAndDestroyed) {
  int first = 0;
  int second = 0;
  Runtime runtime{create_registration_token};
  auto token = runtime.register_technology(fake(first), "x");
  EXPECT_EQ(runtime.register_technology(fake(second), "x").Error(), Runtime_error::already_registered);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 0);
  // The first technology still answers, so the refused registration did not replace it.
  EXPECT_EQ(runtime.make_ipc_acceptor(no_executor(), Uri{"x:y"}).Error(), Runtime_error::address_in_use);
}

TEST(IpcRuntime, TokenUnregistersByNameAndOutlivesTheRuntime) {
  int old_one = 0;
  int new_one = 0;
  std::optional<Registration_token> stale;
  {
    Runtime runtime{create_registration_token};
    auto token = runtime.register_technology(fake(old_one), "x");
    EXPECT_EQ(runtime.unregister_technology("x").Value(), true);
    EXPECT_EQ(runtime.unregister_technology("x").Error(), Runtime_error::not_registered);
    EXPECT_EQ(old_one, 1);
    // The name is free again, so this succeeds although the first token still exists.
    auto other = runtime.register_technology(fake(new_one, Acceptor_error::not_supported), "x");
    { Registration_token dropped{std::move(token).Value()}; }  // removes the new technology by name
    EXPECT_EQ(new_one, 1);
    EXPECT_EQ(runtime.make_ipc_acceptor(no_executor(), Uri{"x:y"}).Error(), Runtime_error::no_technology);
    int third = 0;
    stale.emplace(runtime.register_technology(fake(third), "y").Value());
    static_cast<void>(other);
  }
  // The callback still locks the static mutex, then finds its weak reference expired and never
  // uses the stored runtime pointer.
  stale.reset();  // after the runtime: does nothing, touches nothing
  SUCCEED();
}

TEST(IpcRuntime, TokenFactoryMayDestroyATokenOfTheSameRuntime) {
  int a = 0;
  int b = 0;
  std::optional<Registration_token> first;
  Runtime runtime{[&first](std::string const& name, Unregister_callback&& callback) {
    // Does nothing on the first registration, when the optional is still empty. On the second it
    // locks the mutex again on the thread that already holds it, which works only because the
    // mutex is recursive.
    first.reset();  // unregisters "a" while the runtime's mutex is held
    return create_registration_token(name, std::move(callback));
  }};
  first.emplace(runtime.register_technology(fake(a), "a").Value());
  auto second = runtime.register_technology(fake(b), "b");
  ASSERT_TRUE(second.HasValue());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(runtime.unregister_technology("a").Error(), Runtime_error::not_registered);
}

TEST(IpcRuntime, TokenFactoryMayRemoveTheEntryItIsMakingATokenFor) {
  int old_one = 0;
  int new_one = 0;
  std::optional<Registration_token> stale;
  std::string seen;
  Runtime runtime{[&](std::string const& name, Unregister_callback&& callback) {
    stale.reset();  // an old token of the same name removes the entry being registered
    seen = name;
    return create_registration_token(name, std::move(callback));
  }};
  stale.emplace(runtime.register_technology(fake(old_one), "x").Value());
  // Removes the old technology but leaves its token in stale, still able to unregister whatever is
  // called "x" next.
  ASSERT_TRUE(runtime.unregister_technology("x").HasValue());
  // The new entry is stored, then the factory resets stale, which erases it by name. A token is
  // still returned, though nothing is registered under "x" any more.
  auto token = runtime.register_technology(fake(new_one), "x");
  ASSERT_TRUE(token.HasValue());
  // The factory read the name after the map entry and its key were gone, so the reference it got
  // must not point into the map.
  EXPECT_EQ(seen, "x");
  EXPECT_EQ(new_one, 1);
  EXPECT_EQ(runtime.unregister_technology("x").Error(), Runtime_error::not_registered);
}

TEST(IpcRuntime, EmptyTokenFactoryThrowsAndKeepsTheTechnology) {
  int destroyed = 0;
  {
    Runtime runtime{nullptr};
    // The technology is already in the map when the empty factory is called, and the lock is
    // released as the exception unwinds.
    EXPECT_THROW(static_cast<void>(runtime.register_technology(fake(destroyed), "x")), std::bad_function_call);
    EXPECT_EQ(runtime.make_ipc_acceptor(no_executor(), Uri{"x:y"}).Error(), Runtime_error::address_in_use);
  }
  // With no token to unregister it, the technology went when the runtime destroyed its map.
  EXPECT_EQ(destroyed, 1);
}

TEST(IpcHandles, DestroyTheirImplementationOnceAndNothingWhenMovedFrom) {
  int destroyed = 0;
  {
    Technology a = fake(destroyed);
    Technology b{std::move(a)};
    // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): the moved-from state is under test
    EXPECT_EQ(a.get(), nullptr);
  }
  // Only b owned the implementation at the end of the block, so two handles caused one
  // destruction.
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
