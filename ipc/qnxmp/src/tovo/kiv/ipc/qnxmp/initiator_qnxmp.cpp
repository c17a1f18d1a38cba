/*
 * Opens a connection to a server's public channel. `connect` posts an attempt to the worker, which
 * attaches to the public channel, makes a private one to receive on, sends its name and reads from
 * the reply the name of the server's private channel or a refusal. The outcome, a ready connection
 * or an error, is posted to the application's context. One attempt is allowed at a time. The
 * attempt and the destructor share `m_closing` and `m_waiting_on` under one mutex, so that
 * destruction can break off a handshake that is waiting for the server.
 */
#include "tovo/kiv/ipc/qnxmp/initiator_qnxmp.h"

#include <algorithm>
#include <array>

#include "tovo/kiv/ipc/qnxmp/connection_qnxmp.h"
#include "tovo/kiv/ipc/qnxmp/private_channel.h"
#include "tovo/kiv/ipc/qnxmp/tracker.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  using Established = tovo::core::Result<Connection, Initiator_error>;
  using Error = Qnx_os_wrapper_error;

  Initiator_error to_initiator_error(Error error) noexcept {
    switch (error) {
      case Error::permission_denied:
      case Error::out_of_memory:
        return Initiator_error::not_permitted;
      case Error::name_not_permitted:
        return Initiator_error::invalid_address;
      // What has no code of its own ends here, a server that went away during the handshake
      // included.
      default:
        return Initiator_error::out_of_resources;
    }
  }
  }  // namespace

  Initiator_qnxmp::Initiator_qnxmp(
      common::Execution_context context, common::Uri uri, std::shared_ptr<Qnx_os_wrapper> wrapper,
      std::shared_ptr<common::Final_action> technology_tracker, std::shared_ptr<Qnxmp_uuid> names)
      : m_context{std::move(context)},
        m_uri{std::move(uri)},
        m_wrapper{std::move(wrapper)},
        m_technology_tracker{std::move(technology_tracker)},
        m_busy{std::make_shared<bool>(false)},
        m_names{std::move(names)},
        m_tracker_released{std::make_shared<tovo::core::Promise<void>>()},
        m_tracker{make_tracker(m_tracker_released)} {}

  Initiator_qnxmp::~Initiator_qnxmp() {
    {
      // Either the attempt has not yet registered its channel and will find `m_closing` set, or it
      // has and the channel is shut down here. The lock leaves no gap between the two.
      std::lock_guard<std::mutex> lock{m_attempt_mutex};
      m_closing = true;
      if (m_waiting_on != nullptr) m_waiting_on->shutdown();  // the handshake's send returns
    }
    // Has to follow the shutdown: a running attempt holds the tracker, and would keep it until the
    // server answers.
    release_and_wait(m_tracker, *m_tracker_released);
    // A job that found the tracker expired still uses `this` to report, so the worker must be done
    // before the members go.
    m_worker.wait();
  }

  void Initiator_qnxmp::connect(Initiator_callbacks callbacks, common::Queue_config) {
    // Each posted attempt carries a copy of `m_busy`, so a count of 1, the member alone, means
    // that none is pending. The value of the bool plays no part.
    if (m_busy.use_count() != 1) {
      call_on_connection_established(callbacks, Initiator_error::busy);
      return;
    }
    try {  // the callbacks are copied, so that an attempt that finds no memory can still be told of it
      m_worker.post(create_connect_handler(callbacks));
    } catch (std::exception const&) {
      try {
        call_on_connection_established(callbacks, Initiator_error::out_of_resources);
      } catch (std::exception const&) {  // NOLINT(bugprone-empty-catch): without memory nothing can be told
      }
    }
  }

  std::function<void()> Initiator_qnxmp::create_connect_handler(Initiator_callbacks callbacks) {
    return [this, callbacks = std::move(callbacks), busy = m_busy, tracker = m_weak_tracker] {
      // Nothing reads the copy; it counts by being in the closure, so the initiator stays busy
      // until the worker has destroyed the job, not just until the outcome is posted.
      static_cast<void>(busy);
      // Held for the whole attempt, which makes the destructor wait for it. It is null when
      // destruction began before the job ran.
      auto const alive = tracker.lock();
      try {  // a connection whose threads cannot start, or memory, ends this attempt only
        if (!alive) {
          call_on_connection_established(callbacks, Initiator_error::unavailable);
          return;
        }
        start_connection_attempt(callbacks);
      } catch (std::exception const&) {
        try {
          call_on_connection_established(callbacks, Initiator_error::out_of_resources);
        } catch (std::exception const&) {  // NOLINT(bugprone-empty-catch): no job is left to tell
        }
      }
    };
  }

  tovo::core::Result<Connection_attempt, Error> Initiator_qnxmp::attach_to_public_channel_and_create_private_rx() {
    using Attempt = tovo::core::Result<Connection_attempt, Error>;
    // Tried first, so that without a server no private channel is made and no name drawn.
    auto public_channel = m_wrapper->create_tx_channel(m_uri.string());
    if (!public_channel) return Attempt{public_channel.Error()};
    auto attached = attach_private_channel(*m_wrapper, *m_names, m_uri.string(), "crx");
    // A private name too long to be attached is the address's fault, as on the server's side.
    if (!attached)
      return Attempt{attached.Error() == Error::bad_address ? Error::name_not_permitted : attached.Error()};
    auto& [private_channel, private_name] = attached.Value();
    return Connection_attempt{std::move(public_channel).Value(), std::move(private_channel),
                              common::Uri{std::move(private_name)}};
  }

  bool Initiator_qnxmp::is_connection_accepted(std::string const& reply) const {
    std::string const own_prefix = m_uri.string() + "_";
    // An address may itself contain the refusal text. For "/N_ACK/x" the reply "/N_ACK/x_42_srx_0"
    // is an acceptance, known by its prefix. The first test is for an address such as "N", whose
    // prefix "N_" also begins the bare refusal.
    if (reply != "N_ACK" && reply.compare(0, own_prefix.size(), own_prefix) == 0) return true;
    return reply.find("N_ACK") == std::string::npos;
  }

  void Initiator_qnxmp::start_connection_attempt(Initiator_callbacks const& callbacks) {
    auto attempt = attach_to_public_channel_and_create_private_rx();
    if (!attempt) {
      handle_error(attempt.Error(), callbacks);
      return;
    }
    Connection_attempt& a = attempt.Value();
    {
      std::lock_guard<std::mutex> lock{m_attempt_mutex};
      if (m_closing) {
        call_on_connection_established(callbacks, Initiator_error::unavailable);
        return;
      }
      // Points into the local attempt, so it must be cleared, under the lock, before this method
      // returns.
      m_waiting_on = &a.public_channel;
    }
    std::array<char, reply_size> reply{};
    std::string const request = a.private_name.string();
    // Blocks until the server replies, which includes the time its application takes to decide.
    // The NUL is sent along because the acceptor rejects a name that has none in its buffer.
    auto const sent = a.public_channel.send(request.c_str(), request.size() + 1, reply.data(), reply.size());
    bool closing = false;
    {
      std::lock_guard<std::mutex> lock{m_attempt_mutex};
      m_waiting_on = nullptr;
      closing = m_closing;
    }
    // Comes before the test of `sent`: a send broken off by the destructor fails too, and would
    // otherwise be reported as a lack of resources.
    if (closing) {
      call_on_connection_established(callbacks, Initiator_error::unavailable);
      return;
    }
    if (!sent) {
      handle_error(sent.Error(), callbacks);
      return;
    }
    auto const nul = std::find(reply.begin(), reply.end(), '\0');
    std::string const text(reply.begin(), nul);
    if (nul == reply.end() || !is_connection_accepted(text)) {  // a reply without its NUL refuses too
      call_on_connection_established(callbacks, Initiator_error::refused);
      return;
    }
    // An accepted reply is the name of the server's private channel, which was attached before the
    // reply was sent.
    auto send_channel = m_wrapper->create_tx_channel(text);
    if (!send_channel) {
      handle_error(send_channel.Error(), callbacks);
      return;
    }
    m_context.post(create_callback_with_connection(m_uri, std::move(a.private_channel), std::move(send_channel).Value(),
                                                   callbacks));
  }

  void Initiator_qnxmp::handle_error(Error error, Initiator_callbacks const& callbacks) {
    call_on_connection_established(callbacks, to_initiator_error(error));
  }

  void Initiator_qnxmp::call_on_connection_established(Initiator_callbacks const& callbacks, Initiator_error error) {
    // The job has its own copy of the callbacks and needs nothing of the initiator, which may be
    // gone when it runs.
    m_context.post(
        std::function<void()>{[callbacks, error] { callbacks.on_connection_established(Established{error}); }});
  }

  common::Move_only_function<void()> Initiator_qnxmp::create_callback_with_connection(
      common::Uri uri, Qnx_os_wrapper::RX_channel receive_channel, Qnx_os_wrapper::TX_channel send_channel,
      Initiator_callbacks const& callbacks) {
    // Built here on the worker, not in the returned job, so that threads that cannot start throw
    // into the handler's `catch` and are reported as `out_of_resources`.
    Connection connection = make_ipc_connection(std::move(uri), std::move(receive_channel), std::move(send_channel),
                                                callbacks.on_status_change);
    return [connection = std::move(connection), on_established = callbacks.on_connection_established,
            tracker = m_weak_tracker]() mutable {
      // If the initiator is going, the application gets `unavailable`, and the unused connection
      // is destroyed with the job.
      if (auto const alive = tracker.lock()) {
        on_established(Established{std::move(connection)});
      } else {
        on_established(Established{Initiator_error::unavailable});
      }
    };
  }

  Connection Initiator_qnxmp::make_ipc_connection(common::Uri uri, Qnx_os_wrapper::RX_channel receive_channel,
                                                  Qnx_os_wrapper::TX_channel send_channel,
                                                  Status_change_callback on_status_change) {
    // No credentials are passed, unlike on the accepting side; the connection takes them from the
    // first message it receives. It holds the technology's tracker, so it may outlive this
    // initiator.
    return Connection{std::make_unique<Connection_qnxmp>(m_wrapper, m_context, m_technology_tracker, std::move(uri),
                                                         std::move(receive_channel), std::move(send_channel),
                                                         std::move(on_status_change))};
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
