/*
 * Keeps technologies in a map keyed by scheme name and forwards make requests to the entry that
 * matches the URI, translating errors on the way back. Registering stores the technology first and
 * then has the factory build a token, whose destructor calls back into unregister_technology.
 * Registry operations and token callbacks take the one static mutex, and a weak reference to
 * m_alive tells a late token that its runtime is gone.
 */
#include "tovo/kiv/ipc/runtime.h"

#include <mutex>

namespace tovo::kiv::ipc {

// Static because a token locks it before checking whether its runtime still exists, so it cannot
// be a member of that runtime. Recursive because a factory may destroy a token, which locks again
// on the same thread.
std::recursive_mutex detail::Runtime_base::m_runtime_mutex;

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

// A technology's acceptor or initiator, or its error read as a runtime error.
template <class T, class E>
tovo::core::Result<T, Runtime_error> convert(tovo::core::Result<T, E>&& result) {
  // E selects the conversion overload, so invalid_address becomes invalid_acceptor_address (5)
  // from an acceptor but invalid_initiator_address (10) from an initiator.
  if (result.HasValue()) return std::move(result).Value();
  return tovo::core::Result<T, Runtime_error>{convert_to_runtime_error(result.Error())};
}
}  // namespace

Runtime_error convert_to_runtime_error(Acceptor_error error) noexcept {
  switch (error) {
    case Acceptor_error::address_in_use:
      return Runtime_error::address_in_use;
    case Acceptor_error::out_of_resources:
      return Runtime_error::out_of_resources;
    case Acceptor_error::invalid_address:
      return Runtime_error::invalid_acceptor_address;
    case Acceptor_error::not_permitted:
      return Runtime_error::failed;
    case Acceptor_error::credentials_not_supported:
      return Runtime_error::credentials_not_supported;
    case Acceptor_error::size_not_supported:
      return Runtime_error::size_not_supported;
    case Acceptor_error::not_supported:
      return Runtime_error::not_supported;
    // Takes failed, already_accepting and values without an enumerator. An enumerator added later
    // also lands here silently until it gets its own case.
    default:
      return Runtime_error::failed;
  }
}

Runtime_error convert_to_runtime_error(Initiator_error error) noexcept {
  switch (error) {
    case Initiator_error::not_supported:
      return Runtime_error::not_supported;
    case Initiator_error::out_of_resources:
      return Runtime_error::out_of_resources;
    case Initiator_error::invalid_address:
      return Runtime_error::invalid_initiator_address;
    default:
      return Runtime_error::failed;
  }
}

Registration_token create_registration_token(std::string const& name, Unregister_callback&& callback) {
  return Registration_token{std::make_unique<Registration_token_impl>(std::move(callback), name)};
}

Runtime::Runtime(Token_factory factory) : Handle{std::make_unique<Runtime_impl>(std::move(factory))} {}

// Only the existence of the bool matters; its value is never read.
Runtime_impl::Runtime_impl(Token_factory factory)
    : m_token_factory{std::move(factory)}, m_alive{std::make_shared<bool>(true)} {}

Runtime_impl::~Runtime_impl() {
  // A token callback on another thread holds this mutex from its check of m_alive to the end of
  // its unregistration, so waiting here keeps the map from being destroyed under it.
  Lock const lock{m_runtime_mutex};
  m_alive.reset();  // no unregister callback reaches this runtime from here on
}

tovo::core::Result<Registration_token, Runtime_error> Runtime_impl::register_technology(Technology&& technology,
                                                                                        std::string name) {
  // Weak, so that a token does not itself keep the flag alive and make a destroyed runtime look
  // present.
  std::weak_ptr<bool> alive = m_alive;
  Lock const lock{m_runtime_mutex};
  // try_emplace leaves its argument untouched when the key exists, so a refused technology is
  // still whole below. The entry exists before the token does: if the factory throws, the
  // technology stays registered without one.
  auto const [entry, inserted] = m_technologies.try_emplace(name, std::move(technology));
  if (!inserted) {
    Technology refused{std::move(technology)};  // destroyed here, under the lock
    return tovo::core::Result<Registration_token, Runtime_error>{Runtime_error::already_registered};
  }
  // Captures the Runtime_impl, whose address stays the same when the owning Runtime handle is
  // moved.
  Unregister_callback unregister = [runtime = this, alive = std::move(alive)](std::string const& which) {
    Lock const callback_lock{m_runtime_mutex};
    if (alive.lock()) static_cast<void>(runtime->unregister_technology(which));
  };
  // The factory gets this call's own copy of the name: it may destroy a token, and with it the
  // map entry that was just made.
  return m_token_factory(name, std::move(unregister));
}

tovo::core::Result<bool, Runtime_error> Runtime_impl::unregister_technology(std::string const& name) {
  Lock const lock{m_runtime_mutex};
  auto const entry = m_technologies.find(name);
  if (entry == m_technologies.end()) return tovo::core::Result<bool, Runtime_error>{Runtime_error::not_registered};
  // Destroys the technology while the mutex is held.
  m_technologies.erase(entry);
  return true;
}

// The caller must hold the mutex for as long as it uses the returned pointer, since another thread
// could otherwise erase the entry.
Technology* Runtime_impl::find(common::Uri const& uri) {
  auto const entry = m_technologies.find(uri.scheme());
  return entry == m_technologies.end() ? nullptr : &entry->second;
}

tovo::core::Result<Acceptor, Runtime_error> Runtime_impl::make_ipc_acceptor(common::Execution_context context,
                                                                            common::Uri uri,
                                                                            common::POSIX_credentials credentials,
                                                                            std::size_t size) {
  Lock const lock{m_runtime_mutex};
  // Reads the scheme before the URI is moved into the technology's call.
  Technology* const technology = find(uri);
  if (technology == nullptr) return tovo::core::Result<Acceptor, Runtime_error>{Runtime_error::no_technology};
  return convert(technology->make_ipc_acceptor(std::move(context), std::move(uri), credentials, size));
}

tovo::core::Result<Acceptor, Runtime_error> Runtime_impl::make_ipc_acceptor(common::Execution_context context,
                                                                            common::Uri uri, std::size_t size) {
  Lock const lock{m_runtime_mutex};
  Technology* const technology = find(uri);
  if (technology == nullptr) return tovo::core::Result<Acceptor, Runtime_error>{Runtime_error::no_technology};
  return convert(technology->make_ipc_acceptor(std::move(context), std::move(uri), size));
}

tovo::core::Result<Initiator, Runtime_error> Runtime_impl::make_ipc_initiator(common::Execution_context context,
                                                                              common::Uri uri) {
  Lock const lock{m_runtime_mutex};
  Technology* const technology = find(uri);
  if (technology == nullptr) return tovo::core::Result<Initiator, Runtime_error>{Runtime_error::no_technology};
  return convert(technology->make_ipc_initiator(std::move(context), std::move(uri)));
}

Registration_token_impl::~Registration_token_impl() {
  // Destructors are noexcept by default, so an exception leaving this one would end the process.
  try {
    m_callback(m_name);
  } catch (...) {  // NOLINT(bugprone-empty-catch): unregistering never fails a destruction
  }
}

}  // namespace tovo::kiv::ipc
