#pragma once
/// The IPC runtime: a registry that turns a URI into an acceptor or an initiator of the
/// technology registered under the URI's scheme.
///
/// Register each technology with the scheme it serves and keep the token for as long as it
/// shall stay registered. All operations of all runtimes of a process, and every
/// unregistration by a token, are serialised by one process-wide recursive mutex, which is
/// held while a technology makes an acceptor or initiator, while a technology is destroyed
/// (which waits for its children) and while the token factory runs: never wait there for
/// another thread that uses a runtime. Tokens may be destroyed on any thread, also after
/// their runtime (they then do nothing). The same in applications of both flavours.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tovo/kiv/ipc/handles.h"

namespace tovo::kiv::ipc {

using Unregister_callback = std::function<void(std::string const&)>;
using Token_factory = std::function<Registration_token(std::string const&, Unregister_callback&&)>;

/// A token that calls `callback` with `name` when destroyed; the usual token factory.
Registration_token create_registration_token(std::string const& name, Unregister_callback&& callback);

class Runtime : public detail::Handle<detail::Runtime_base> {
 public:
  /// A runtime without technologies; `factory` makes the tokens (normally
  /// create_registration_token).
  explicit Runtime(Token_factory factory);

  /// Runtime_error::already_registered when the name is taken; the offered technology is
  /// then destroyed at once.
  tovo::core::Result<Registration_token, Runtime_error> register_technology(Technology&& technology, std::string name) {
    return impl().register_technology(std::move(technology), std::move(name));
  }
  /// True when removed; Runtime_error::not_registered otherwise. Waits for the technology's
  /// children to go.
  tovo::core::Result<bool, Runtime_error> unregister_technology(std::string const& name) {
    return impl().unregister_technology(name);
  }
  tovo::core::Result<Acceptor, Runtime_error> make_ipc_acceptor(common::Execution_context context, common::Uri uri,
                                                                common::POSIX_credentials credentials,
                                                                std::size_t size) {
    return impl().make_ipc_acceptor(std::move(context), std::move(uri), credentials, size);
  }
  tovo::core::Result<Acceptor, Runtime_error> make_ipc_acceptor(common::Execution_context context, common::Uri uri,
                                                                std::size_t size = 0) {
    return impl().make_ipc_acceptor(std::move(context), std::move(uri), size);
  }
  tovo::core::Result<Initiator, Runtime_error> make_ipc_initiator(common::Execution_context context, common::Uri uri) {
    return impl().make_ipc_initiator(std::move(context), std::move(uri));
  }
};

class Runtime_impl final : public detail::Runtime_base {
 public:
  explicit Runtime_impl(Token_factory factory);
  Runtime_impl(Runtime_impl const&) = delete;
  Runtime_impl& operator=(Runtime_impl const&) = delete;
  ~Runtime_impl() override;

  tovo::core::Result<Registration_token, Runtime_error> register_technology(Technology&& technology,
                                                                            std::string name) override;
  tovo::core::Result<bool, Runtime_error> unregister_technology(std::string const& name) override;
  tovo::core::Result<Acceptor, Runtime_error> make_ipc_acceptor(common::Execution_context context, common::Uri uri,
                                                                common::POSIX_credentials credentials,
                                                                std::size_t size) override;
  tovo::core::Result<Acceptor, Runtime_error> make_ipc_acceptor(common::Execution_context context, common::Uri uri,
                                                                std::size_t size) override;
  tovo::core::Result<Initiator, Runtime_error> make_ipc_initiator(common::Execution_context context,
                                                                  common::Uri uri) override;

 private:
  Technology* find(common::Uri const& uri);

  std::map<std::string, Technology> m_technologies;
  Token_factory m_token_factory;
  std::shared_ptr<bool> m_alive;
};

class Registration_token_impl final : public detail::Registration_token_base {
 public:
  Registration_token_impl(Unregister_callback callback, std::string name)
      : m_callback{std::move(callback)}, m_name{std::move(name)} {}
  Registration_token_impl(Registration_token_impl const&) = delete;
  Registration_token_impl& operator=(Registration_token_impl const&) = delete;
  /// Calls the callback with the name; its exceptions, and those of an empty one, are dropped.
  ~Registration_token_impl() override;

 private:
  Unregister_callback m_callback;
  std::string m_name;
};

}  // namespace tovo::kiv::ipc
