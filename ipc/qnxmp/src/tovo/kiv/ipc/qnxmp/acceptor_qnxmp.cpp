/*
 * Serves one public channel: a listening thread receives a client's request, which holds the name
 * of that client's private channel, and answers it with the name of a private channel made for
 * this client or with a refusal. `accept` starts the thread; the decision is asked of the
 * application by a job on its execution context, and the finished connection or an error goes back
 * the same way. The thread blocks while the application decides, so requests are handled one after
 * another. The tracker marks the acceptor as alive: the loop ends once it has expired, and jobs
 * that find it expired pass on an error.
 */
#include "tovo/kiv/ipc/qnxmp/acceptor_qnxmp.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <system_error>

#include "tovo/kiv/ipc/common/thread_name.h"
#include "tovo/kiv/ipc/qnxmp/connection_qnxmp.h"
#include "tovo/kiv/ipc/qnxmp/map_error.h"
#include "tovo/kiv/ipc/qnxmp/private_channel.h"
#include "tovo/kiv/ipc/qnxmp/tracker.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  using Accepted = tovo::core::Result<Connection, Acceptor_error>;
  using Credentials_or_error = tovo::core::Result<common::POSIX_credentials, Acceptor_error>;
  constexpr std::int64_t status_accepted = 0;
  constexpr std::int64_t status_refused = 1;

  // The answer to one request; a job that ends without giving one (it threw, or the
  // executor dropped it) refuses the request.
  class Approval {
   public:
    Approval() = default;
    Approval(Approval const&) = delete;
    Approval& operator=(Approval const&) = delete;
    ~Approval() { give(Connection_request_action::refuse); }
    void give(Connection_request_action action) {
      // The first answer counts. After `give(accept)` the destructor's refusal is a no-op; without
      // the flag the second `set_value` would throw, and from a destructor that ends the process.
      if (!m_given.exchange(true)) m_promise.set_value(action);
    }
    std::future<Connection_request_action> get_future() { return m_promise.get_future(); }

   private:
    std::promise<Connection_request_action> m_promise;
    std::atomic<bool> m_given{false};
  };
  }  // namespace

  Acceptor_qnxmp::Acceptor_qnxmp(
      common::Execution_context context, common::Uri uri, std::shared_ptr<Qnx_os_wrapper> wrapper,
      std::shared_ptr<common::Final_action> technology_tracker, std::shared_ptr<Qnxmp_uuid> names)
      : m_context{std::move(context)},
        m_uri{std::move(uri)},
        m_names{std::move(names)},
        m_wrapper{std::move(wrapper)},
        m_technology_tracker{std::move(technology_tracker)},
        m_children_gone{std::make_shared<tovo::core::Promise<void>>()},
        m_tracker{make_tracker(m_children_gone)},
        m_weak_tracker{m_tracker} {}

  Acceptor_qnxmp::~Acceptor_qnxmp() {
    // The order matters. The loop in `listen` runs until the tracker has expired, so the tracker
    // goes first; a thread woken by the shutdown while it was still alive could go round again.
    // The join comes last because the thread uses `this` and the channel.
    release_and_wait(m_tracker, *m_children_gone);
    if (m_public_channel) m_public_channel->shutdown();
    if (m_listening_thread.joinable()) m_listening_thread.join();
  }

  void Acceptor_qnxmp::accept(Acceptor_Callbacks callbacks, common::Queue_config) {
    // The thread stays joinable after its loop has ended, so one successful `accept` is all an
    // acceptor gets. An attempt that failed below leaves no thread behind and may be repeated.
    if (m_listening_thread.joinable()) {
      reject_connection_request(callbacks.on_accepted, Acceptor_error::already_accepting);
      return;
    }
    auto channel = m_wrapper->create_rx_channel(m_uri.string());
    if (!channel) {
      reject_connection_request(callbacks.on_accepted, map_error(channel.Error()));
      return;
    }
    m_public_channel.emplace(std::move(channel).Value());
    std::promise<void> gate;
    try {
      // The thread owns copies of the callbacks and the weak tracker, so the references `listen`
      // takes stay valid for its whole run. The gate holds it back until `m_listening_thread` is
      // assigned and named.
      m_listening_thread =
          std::thread{&Acceptor_qnxmp::listen, this, callbacks, m_weak_tracker, gate.get_future().share()};
    } catch (std::system_error const&) {
      m_public_channel.reset();  // no thread listens: the name is free again
      reject_connection_request(callbacks.on_accepted, Acceptor_error::out_of_resources);
      return;
    }
    common::set_thread_name(m_listening_thread, m_thread_name);
    gate.set_value();
  }

  void Acceptor_qnxmp::listen(Acceptor_Callbacks const& callbacks, std::weak_ptr<common::Final_action> const& tracker,
                              std::shared_future<void> const& gate) {
    gate.wait();
    // At least one pass: an acceptor destroyed right after `accept` still reports, once,
    // the end of its channel.
    do {
      auto request = listen_for_connection_request();
      if (!request) {
        Acceptor_error const error = map_error(request.Error());
        reject_connection_request(callbacks.on_accepted, error);
        // Only `failed` lets the loop go on; another error ends the thread after its one report.
        // The `continue` jumps to the `while` test, so a `failed` caused by destruction ends the
        // loop too.
        if (error != Acceptor_error::failed) return;
        continue;
      }
      try {  // a connection whose threads cannot start, or memory, costs this request only
        handle_valid_connection_request(std::move(request).Value(), callbacks, tracker);
      } catch (std::exception const&) {
        try {
          reject_connection_request(callbacks.on_accepted, Acceptor_error::out_of_resources);
        } catch (std::exception const&) {  // NOLINT(bugprone-empty-catch): no job is left to tell
        }
      }
    } while (!tracker.expired());
  }

  tovo::core::Result<Connection_request, Qnx_os_wrapper_error> Acceptor_qnxmp::listen_for_connection_request() {
    std::array<char, request_size> buffer{};
    // A disconnect pulse tells that some client has gone. Its connection id is given back here,
    // and the receive goes on, since the public channel serves other clients as well.
    On_pulse const on_pulse = [wrapper = m_wrapper](Pulse const& pulse) {
      if (pulse.get_kind() == Pulse::disconnect_kind) wrapper->release_connection(pulse.get_id());
      return Pulse_action::keep_receiving;
    };
    common::POSIX_credentials credentials{};
    auto const received = m_public_channel->receive(buffer.data(), buffer.size(), on_pulse, credentials);
    if (!received) return tovo::core::Result<Connection_request, Qnx_os_wrapper_error>{received.Error()};
    Connection_request request;
    request.receive_id = std::get<0>(received.Value());
    auto const nul = std::find(buffer.begin(), buffer.end(), '\0');
    // The buffer starts zeroed, so a request shorter than `request_size` finds a NUL in the unused
    // rest even if it brought none. Ill-formed is a request that fills the buffer without one.
    request.well_formed = nul != buffer.end();
    request.client_channel_name.assign(buffer.begin(), nul);
    request.credentials = credentials;
    return request;
  }

  void Acceptor_qnxmp::handle_valid_connection_request(Connection_request request, Acceptor_Callbacks const& callbacks,
                                                       std::weak_ptr<common::Final_action> const& tracker) {
    request.on_status_change = callbacks.on_status_change;
    if (!request.well_formed) {
      refuse(request, callbacks);
      return;
    }
    auto const answer = request_connection_approval(callbacks.on_connection_request, request.credentials);
    // Tested again after the answer, because the acceptor may have begun to go while the
    // application was deciding; even an approval is then turned into a refusal.
    if (tracker.expired() || answer == Connection_request_action::refuse) {
      refuse(request, callbacks);
      return;
    }
    auto connection = negotiate_connection(request);
    if (connection) {
      finalize_connection_request(std::move(connection).Value(), callbacks.on_accepted);
    } else {
      reject_connection_request(callbacks.on_accepted, map_error(connection.Error()));
    }
  }

  void Acceptor_qnxmp::refuse(Connection_request const& request, Acceptor_Callbacks const& callbacks) {
    // The client is blocked in its send until it gets a reply, so refusals are sent too. The extra
    // byte is the NUL the initiator looks for.
    auto const replied =
        m_public_channel->reply(request.receive_id, status_refused, m_refusal.c_str(), m_refusal.size() + 1);
    reject_connection_request(callbacks.on_accepted, replied ? Acceptor_error::failed : map_error(replied.Error()));
  }

  Connection_request_action Acceptor_qnxmp::request_connection_approval(
      std::function<Connection_request_action(Credentials_or_error)> approve,
      common::POSIX_credentials const& credentials) {
    auto approval = std::make_shared<Approval>();
    auto answer = approval->get_future();
    m_context.post(std::function<void()>{
        [approve = std::move(approve), approval = std::move(approval), tracker = m_weak_tracker, credentials] {
          if (auto const alive = tracker.lock()) {
            approval->give(approve(Credentials_or_error{credentials}));
          } else {
            approval->give(approve(Credentials_or_error{Acceptor_error::failed}));
          }
        }});
    return answer.get();
  }

  tovo::core::Result<Connection, Qnx_os_wrapper_error> Acceptor_qnxmp::negotiate_connection(
      Connection_request const& request) {
    using Negotiated = tovo::core::Result<Connection, Qnx_os_wrapper_error>;
    // Attached before the reply, as the client opens this name as soon as it reads it. For the
    // address "/a" in process 42 the first name drawn would be "/a_42_srx_0".
    auto attached = attach_private_channel(*m_wrapper, *m_names, m_uri.string(), "srx");
    if (!attached) {
      static_cast<void>(
          m_public_channel->reply(request.receive_id, status_refused, m_refusal.c_str(), m_refusal.size() + 1));
      return Negotiated{attached.Error()};
    }
    auto& [receive_channel, name] = attached.Value();
    auto const replied = m_public_channel->reply(request.receive_id, status_accepted, name.c_str(), name.size() + 1);
    if (!replied) return Negotiated{replied.Error()};
    // The client attached this channel before it sent its request, so the name can be opened now.
    // Failure from here on comes after the client was told it is accepted; it then sees the
    // private channel go away.
    auto send_channel = m_wrapper->create_tx_channel(request.client_channel_name);
    if (!send_channel) return Negotiated{send_channel.Error()};
    try {
      // The connection holds the technology's tracker, not the acceptor's, so it may outlive the
      // acceptor but not the technology.
      return Connection{std::make_unique<Connection_qnxmp>(m_wrapper, m_context, m_technology_tracker, m_uri,
                                                           std::move(receive_channel), std::move(send_channel).Value(),
                                                           request.on_status_change, request.credentials)};
    } catch (std::system_error const&) {  // its threads could not start; the client hears of the end
      return Negotiated{Qnx_os_wrapper_error::too_many_connections};
    }
  }

  void Acceptor_qnxmp::finalize_connection_request(Connection connection, std::function<void(Accepted)> on_accepted) {
    // The connection can only be moved, hence the move-only job. If the acceptor has gone by the
    // time it runs, the connection is destroyed together with the job.
    m_context.post(common::Move_only_function<void()>{
        [on_accepted = std::move(on_accepted), connection = std::move(connection), tracker = m_weak_tracker]() mutable {
          if (auto const alive = tracker.lock()) {
            on_accepted(Accepted{std::move(connection)});
          } else {
            on_accepted(Accepted{Acceptor_error::failed});
          }
        }});
  }

  void Acceptor_qnxmp::reject_connection_request(std::function<void(Accepted)> on_accepted, Acceptor_error error) {
    // Takes all it needs by value and looks at no tracker, so the error is reported even when the
    // acceptor no longer exists.
    m_context.post(
        std::function<void()>{[on_accepted = std::move(on_accepted), error] { on_accepted(Accepted{error}); }});
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
