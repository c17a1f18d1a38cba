#pragma once
/// The client side of the QNX message-passing technology. Each `connect` runs one
/// handshake on the initiator's thread "QNX:Initiator": it opens the server's public
/// channel (named by the URI text), attaches a private receive channel, sends its name and
/// waits for the server's reply; an accepted reply names the server's private channel, to
/// which it then opens a send channel. The result, a connection or an error, reaches the
/// connection-established callback exactly once per `connect`, as a job on the executor;
/// `connect` throws nothing, and an attempt that finds no memory to start reports
/// Initiator_error::out_of_resources (unless even that job finds none).
///
/// A `connect` while an earlier one is queued or running fails with Initiator_error::busy
/// (also, briefly, from inside the callback that ends the earlier one, and from a `connect`
/// made right after that callback: the earlier one counts as running until its worker has
/// let go of it, so a caller that connects again at once may see `busy` and try again). A
/// delivered connection is independent of the initiator. Do not destroy an initiator from
/// inside the callback that delivers a connection: the destructor waits for that callback.

#include <memory>
#include <mutex>
#include <string>

#include "tovo/core/flavour.h"
#include "tovo/core/promise.h"
#include "tovo/kiv/ipc/common/final_action.h"
#include "tovo/kiv/ipc/common/static_thread_pool.h"
#include "tovo/kiv/ipc/handles.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os_wrapper.h"
#include "tovo/kiv/ipc/qnxmp/qnxmp_uuid.h"

namespace tovo::kiv::ipc::qnxmp {

/// What the first step of a handshake makes.
struct Connection_attempt {
  Qnx_os_wrapper::TX_channel public_channel;
  Qnx_os_wrapper::RX_channel private_channel;
  common::Uri private_name;
};

ORVA_FLAVOUR_NAMESPACE {
  class Initiator_qnxmp final : public detail::Initiator_base {
   public:
    Initiator_qnxmp(common::Execution_context context, common::Uri uri, std::shared_ptr<Qnx_os_wrapper> wrapper,
                    std::shared_ptr<common::Final_action> technology_tracker, std::shared_ptr<Qnxmp_uuid> names);
    Initiator_qnxmp(Initiator_qnxmp const&) = delete;
    Initiator_qnxmp& operator=(Initiator_qnxmp const&) = delete;
    /// Ends a handshake that waits for the server's answer and waits for a running delivery;
    /// the handshake and queued connects report Initiator_error::unavailable.
    ~Initiator_qnxmp() override;

    void connect(Initiator_callbacks callbacks, common::Queue_config config) override;
    common::Uri get_uri() const override { return m_uri; }

    static constexpr std::size_t reply_size = 4096;

    /// Whether a reply accepts the request: one that starts with this initiator's URI text
    /// and an underscore names a private channel, any other containing "N_ACK" refuses.
    bool is_connection_accepted(std::string const& reply) const;

   private:
    std::function<void()> create_connect_handler(Initiator_callbacks callbacks);
    void start_connection_attempt(Initiator_callbacks const& callbacks);
    tovo::core::Result<Connection_attempt, Qnx_os_wrapper_error> attach_to_public_channel_and_create_private_rx();
    void handle_error(Qnx_os_wrapper_error error, Initiator_callbacks const& callbacks);
    void call_on_connection_established(Initiator_callbacks const& callbacks, Initiator_error error);
    common::Move_only_function<void()> create_callback_with_connection(common::Uri uri,
                                                                       Qnx_os_wrapper::RX_channel receive_channel,
                                                                       Qnx_os_wrapper::TX_channel send_channel,
                                                                       Initiator_callbacks const& callbacks);
    Connection make_ipc_connection(common::Uri uri, Qnx_os_wrapper::RX_channel receive_channel,
                                   Qnx_os_wrapper::TX_channel send_channel, Status_change_callback on_status_change);

    common::Execution_context m_context;
    common::Uri m_uri;
    std::shared_ptr<Qnx_os_wrapper> m_wrapper;
    std::shared_ptr<common::Final_action> m_technology_tracker;
    std::shared_ptr<bool> m_busy;
    std::shared_ptr<Qnxmp_uuid> m_names;
    common::static_thread_pool m_worker{{"QNX:Initiator"}};
    std::shared_ptr<tovo::core::Promise<void>> m_tracker_released;
    std::shared_ptr<common::Final_action> m_tracker;
    std::weak_ptr<common::Final_action> const m_weak_tracker{m_tracker};
    std::mutex m_attempt_mutex;                         ///< guards the two below
    Qnx_os_wrapper::TX_channel* m_waiting_on{nullptr};  ///< the public channel of a handshake that waits
    bool m_closing{false};                              ///< the destructor has begun
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
