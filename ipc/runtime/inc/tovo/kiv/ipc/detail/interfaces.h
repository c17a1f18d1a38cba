/*
 * Defines the virtual contracts through which the handles reach their implementations. A make
 * request goes from Runtime_base to the Technology_base picked by the URI's scheme, and the new
 * acceptor or initiator comes back as a handle in a Result. Below the runtime that Result carries
 * the technology's own error type, above it a Runtime_error. Connections are not returned at all:
 * they arrive through the callbacks given to accept and connect.
 */
#pragma once
/// The abstract implementations behind the IPC handles. Each is made inside the library of
/// its technology (or the runtime) and destroyed through its virtual destructor by the
/// handle that owns it.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tovo/core/result.h"
#include "tovo/kiv/ipc/callbacks.h"
#include "tovo/kiv/ipc/common/buffer.h"
#include "tovo/kiv/ipc/common/execution_context.h"
#include "tovo/kiv/ipc/common/posix_credentials.h"
#include "tovo/kiv/ipc/common/uri.h"
#include "tovo/kiv/ipc/error.h"

namespace tovo::kiv::ipc {

// Only declared here, because handles.h includes this header in order to define them. Code that
// calls or overrides the functions returning them needs the full definitions from handles.h.
class Acceptor;
class Connection;
class Initiator;
class Registration_token;
class Technology;

namespace detail {

class Connection_base {
 public:
  // Handle deletes the implementation through a std::unique_ptr to the base, which is undefined
  // behaviour unless this destructor is virtual; the same holds for the other bases.
  virtual ~Connection_base() = default;
  virtual tovo::core::Result<common::Buffer, common::Allocation_error> allocate(common::Allocation_need need) = 0;
  virtual tovo::core::Result<common::Buffer, common::Allocation_error> allocate(
      std::vector<common::Allocation_need> const& needs) = 0;
  // The buffer is taken by value, so the caller moves it in; success or failure is reported to the
  // callback, not returned.
  virtual void send(common::Buffer buffer, Send_status_callback callback) = 0;
  virtual void receive(std::size_t max_size,
                       std::function<void(tovo::core::Result<common::Buffer, Connection_error>)> callback) = 0;
  virtual bool is_connected() const = 0;
  virtual tovo::core::Result<common::POSIX_credentials, Connection_error> get_peer_credentials() const = 0;
  virtual common::Uri get_uri() const = 0;
};

class Acceptor_base {
 public:
  virtual ~Acceptor_base() = default;
  virtual void accept(Acceptor_Callbacks callbacks, common::Queue_config config) = 0;
  virtual common::Uri get_uri() const = 0;
};

class Initiator_base {
 public:
  virtual ~Initiator_base() = default;
  // Failures, such as Initiator_error::busy while an earlier connect is in progress, arrive
  // through on_connection_established, since nothing is returned.
  virtual void connect(Initiator_callbacks callbacks, common::Queue_config config) = 0;
  virtual common::Uri get_uri() const = 0;
};

class Technology_base {
 public:
  virtual tovo::core::Result<Acceptor, Acceptor_error> make_ipc_acceptor(common::Execution_context context,
                                                                         common::Uri uri,
                                                                         common::POSIX_credentials credentials,
                                                                         std::size_t size) = 0;
  virtual tovo::core::Result<Acceptor, Acceptor_error> make_ipc_acceptor(common::Execution_context context,
                                                                         common::Uri uri, std::size_t size) = 0;
  virtual tovo::core::Result<Initiator, Initiator_error> make_ipc_initiator(common::Execution_context context,
                                                                            common::Uri uri) = 0;
  virtual ~Technology_base() = default;
};

// Has no operation besides destruction: a token takes effect in the destructor of the derived
// class.
class Registration_token_base {
 public:
  virtual ~Registration_token_base() = default;
};

class Runtime_base {
 public:
  virtual ~Runtime_base() = default;
  // The rvalue reference moves nothing by itself; Runtime_impl consumes the technology both when
  // it stores it and when it refuses the name.
  virtual tovo::core::Result<Registration_token, Runtime_error> register_technology(Technology&& technology,
                                                                                    std::string name) = 0;
  // Runtime_impl yields either true or an error, never false.
  virtual tovo::core::Result<bool, Runtime_error> unregister_technology(std::string const& name) = 0;
  virtual tovo::core::Result<Acceptor, Runtime_error> make_ipc_acceptor(common::Execution_context context,
                                                                        common::Uri uri,
                                                                        common::POSIX_credentials credentials,
                                                                        std::size_t size) = 0;
  virtual tovo::core::Result<Acceptor, Runtime_error> make_ipc_acceptor(common::Execution_context context,
                                                                        common::Uri uri, std::size_t size) = 0;
  virtual tovo::core::Result<Initiator, Runtime_error> make_ipc_initiator(common::Execution_context context,
                                                                          common::Uri uri) = 0;

  /// Serialises every operation of every runtime of the process and every unregistration.
  static std::recursive_mutex m_runtime_mutex;
};

}  // namespace detail
}  // namespace tovo::kiv::ipc
