#pragma once
/// The move-only handles that applications hold. Each owns exactly one implementation
/// object, made inside the library that created it, and destroys it through its virtual
/// destructor; a moved-from handle holds nothing, and calling through it stops the process.
///
/// Destroy connections, acceptors and initiators before their technology goes away: a
/// technology's destructor waits for them.

#include <memory>
#include <utility>

#include "tovo/core/expects.h"
#include "tovo/kiv/ipc/detail/interfaces.h"

namespace tovo::kiv::ipc {

namespace detail {
template <class Base>
class Handle {
 public:
  explicit Handle(std::unique_ptr<Base> impl) noexcept : m_impl{std::move(impl)} {}
  Handle(Handle&&) noexcept = default;
  Handle& operator=(Handle&&) noexcept = default;
  Handle(Handle const&) = delete;
  Handle& operator=(Handle const&) = delete;
  ~Handle() = default;

  /// The implementation; null in a moved-from handle.
  Base* get() const noexcept { return m_impl.get(); }

 protected:
  Base& impl() const {
    ORVA_EXPECTS(m_impl != nullptr);
    return *m_impl;
  }

 private:
  std::unique_ptr<Base> m_impl;
};
}  // namespace detail

class Connection : public detail::Handle<detail::Connection_base> {
 public:
  using Handle::Handle;
  tovo::core::Result<common::Buffer, common::Allocation_error> allocate(common::Allocation_need need) {
    return impl().allocate(need);
  }
  tovo::core::Result<common::Buffer, common::Allocation_error> allocate(
      std::vector<common::Allocation_need> const& needs) {
    return impl().allocate(needs);
  }
  /// The callback later receives the byte count sent or the failure, on the executor.
  void send(common::Buffer buffer, Send_status_callback callback) {
    impl().send(std::move(buffer), std::move(callback));
  }
  /// One message of at most `max_size` bytes, delivered later on the executor.
  void receive(std::size_t max_size,
               std::function<void(tovo::core::Result<common::Buffer, Connection_error>)> callback) {
    impl().receive(max_size, std::move(callback));
  }
  bool is_connected() const { return impl().is_connected(); }
  tovo::core::Result<common::POSIX_credentials, Connection_error> get_peer_credentials() const {
    return impl().get_peer_credentials();
  }
  common::Uri get_uri() const { return impl().get_uri(); }
};

class Acceptor : public detail::Handle<detail::Acceptor_base> {
 public:
  using Handle::Handle;
  void accept(Acceptor_Callbacks callbacks, common::Queue_config config = {}) {
    impl().accept(std::move(callbacks), config);
  }
  common::Uri get_uri() const { return impl().get_uri(); }
};

class Initiator : public detail::Handle<detail::Initiator_base> {
 public:
  using Handle::Handle;
  void connect(Initiator_callbacks callbacks, common::Queue_config config = {}) {
    impl().connect(std::move(callbacks), config);
  }
  common::Uri get_uri() const { return impl().get_uri(); }
};

class Technology : public detail::Handle<detail::Technology_base> {
 public:
  using Handle::Handle;
  tovo::core::Result<Acceptor, Acceptor_error> make_ipc_acceptor(common::Execution_context context, common::Uri uri,
                                                                 common::POSIX_credentials credentials,
                                                                 std::size_t size) {
    return impl().make_ipc_acceptor(std::move(context), std::move(uri), credentials, size);
  }
  tovo::core::Result<Acceptor, Acceptor_error> make_ipc_acceptor(common::Execution_context context, common::Uri uri,
                                                                 std::size_t size) {
    return impl().make_ipc_acceptor(std::move(context), std::move(uri), size);
  }
  tovo::core::Result<Initiator, Initiator_error> make_ipc_initiator(common::Execution_context context,
                                                                    common::Uri uri) {
    return impl().make_ipc_initiator(std::move(context), std::move(uri));
  }
};

/// Keeps a technology registered; destroying it unregisters the technology by name.
class Registration_token : public detail::Handle<detail::Registration_token_base> {
 public:
  using Handle::Handle;
};

}  // namespace tovo::kiv::ipc
