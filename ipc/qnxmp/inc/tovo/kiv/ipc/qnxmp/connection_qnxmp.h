#pragma once
/// One connection of the QNX message-passing technology, over two private channels: a
/// receive channel of its own, on which the peer sends, and a send channel to the peer's.
///
/// Each message is one send that returns when the receiver has replied with a single byte:
/// 0 when the message was read whole, 1 when it was refused or its reading failed. `send`
/// and `receive` never block the caller: each queues a job on the connection's send or
/// receive thread, and the job posts the result to the executor. Every queued send and
/// receive ends with exactly one call of its callback, unless the connection is destroyed
/// while the job is still queued, or no memory can be had for the job that would carry the
/// result to the executor (then none); a send or receive that memory fails otherwise ends
/// with send_failed or receive_failed. A failure that shows the peer is gone marks
/// the connection disconnected for good, shuts both channels down and calls the
/// status-change callback once with (connected, disconnected).
///
/// A connection takes messages from its peer only. An accepted connection knows its peer
/// from the request that made it; an initiator's learns it from the first message that
/// arrives, and until then `get_peer_credentials` fails with Connection_error::receive_failed.
/// A message from any other user or group is refused (the sender's send fails) and never
/// delivered, and the receive waits on for the peer's.
///
/// All operations may be called from any thread. Do not destroy a connection from inside a
/// job of its own threads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "tovo/core/flavour.h"
#include "tovo/kiv/ipc/common/final_action.h"
#include "tovo/kiv/ipc/common/static_thread_pool.h"
#include "tovo/kiv/ipc/handles.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os_wrapper.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  class Connection_qnxmp final : public detail::Connection_base {
   public:
    using Receive_callback = std::function<void(tovo::core::Result<common::Buffer, Connection_error>)>;

    Connection_qnxmp(std::shared_ptr<Qnx_os_wrapper const> wrapper, common::Execution_context context,
                     std::shared_ptr<common::Final_action const> technology_tracker, common::Uri uri,
                     Qnx_os_wrapper::RX_channel receive_channel, Qnx_os_wrapper::TX_channel send_channel,
                     Status_change_callback on_status_change,
                     std::optional<common::POSIX_credentials> peer = std::nullopt);
    Connection_qnxmp(Connection_qnxmp const&) = delete;
    Connection_qnxmp& operator=(Connection_qnxmp const&) = delete;
    /// Shuts the channels down (a waiting receive returns and is answered), lets the
    /// running jobs finish, and drops the queued ones unanswered.
    ~Connection_qnxmp() override;

    tovo::core::Result<common::Buffer, common::Allocation_error> allocate(common::Allocation_need need) override;
    tovo::core::Result<common::Buffer, common::Allocation_error> allocate(
        std::vector<common::Allocation_need> const& needs) override;
    void send(common::Buffer buffer, Send_status_callback callback) override;
    void receive(std::size_t size, Receive_callback callback) override;
    bool is_connected() const override { return m_connected.load(); }
    tovo::core::Result<common::POSIX_credentials, Connection_error> get_peer_credentials() const override;
    common::Uri get_uri() const override { return m_uri; }

    void shutdown();
    On_pulse create_on_pulse() const;
    tovo::core::Result<common::Buffer, Connection_error> receive_internal(std::size_t size);
    tovo::core::Result<common::Buffer, Connection_error> read_and_reply(std::size_t size, std::int32_t receive_id,
                                                                        std::size_t length);
    void on_connection_change(bool connected_at_start);

   private:
    /// `otherwise`, or Connection_error::disconnected when `error` shows the peer gone, which
    /// leaves the connection disconnected.
    Connection_error failure(Qnx_os_wrapper_error error, Connection_error otherwise);
    /// Whether a message of `sender` comes from the peer; the first one names an unknown peer.
    bool from_peer(common::POSIX_credentials const& sender);

    std::shared_ptr<Qnx_os_wrapper const> m_wrapper;
    common::Execution_context m_context;
    std::shared_ptr<common::Final_action const> m_technology_tracker;
    common::Uri m_uri;
    std::atomic<bool> m_connected{true};
    Qnx_os_wrapper::RX_channel m_receive_channel;
    Qnx_os_wrapper::TX_channel m_send_channel;
    Status_change_callback m_on_status_change;
    common::static_thread_pool m_send_worker{{"QNX:Con:send"}};
    common::static_thread_pool m_receive_worker{{"QNX:Con:receive"}};
    std::int64_t m_reply_status{0};
    std::optional<common::POSIX_credentials> m_peer_credentials;  ///< empty until the peer is known
    mutable std::mutex m_peer_mutex;
    std::atomic<bool> m_disconnection_reported{false};
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
