/*
 * Carries messages over a pair of private channels, one to receive and one to send. Each operation
 * is a job on the worker of its direction, so a receive that waits for a message does not hold up
 * a send, and results go to the callbacks through the application's context. The receiver answers
 * a message with one status byte, by which the sender knows whether it was read whole. An error
 * that means the peer has gone clears `m_connected`; the job during which that happened shuts both
 * channels down as it ends, and the loss is reported once.
 */
#include "tovo/kiv/ipc/qnxmp/connection_qnxmp.h"

#include <exception>
#include <vector>

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  using Error = Qnx_os_wrapper_error;
  using Buffer_result = tovo::core::Result<common::Buffer, Connection_error>;

  // These bytes are what the two ends agree on: `read_and_reply` sends one of them, and the peer's
  // `send` succeeds only on `reply_read_whole`.
  constexpr unsigned char reply_read_whole = 0;
  constexpr unsigned char reply_refused = 1;
  constexpr std::size_t receive_alignment = 16;

  // Hands `result` to `callback` on the application's context; without memory for the job,
  // nothing can be handed on, and the worker goes on.
  template <class Callback, class Result>
  void hand_on(common::Execution_context& context, Callback& callback, Result result) noexcept {
    // Leaves `callback` moved from, so a job may hand on one result only.
    try {
      context.post(common::Move_only_function<void()>{
          [callback = std::move(callback), result = std::move(result)]() mutable { callback(std::move(result)); }});
    } catch (std::exception const&) {  // NOLINT(bugprone-empty-catch): no job is left to tell
    }
  }

  bool peer_gone(Error error) noexcept {
    // A receive ended by a pulse counts as well, because the handler from `create_on_pulse` stops
    // a receive only when the link has ended.
    return error == Error::peer_gone || error == Error::connection_lost || error == Error::receive_ended_by_pulse;
  }
  }  // namespace

  Connection_qnxmp::Connection_qnxmp(std::shared_ptr<Qnx_os_wrapper const> wrapper, common::Execution_context context,
                                     std::shared_ptr<common::Final_action const> technology_tracker, common::Uri uri,
                                     Qnx_os_wrapper::RX_channel receive_channel,
                                     Qnx_os_wrapper::TX_channel send_channel, Status_change_callback on_status_change,
                                     std::optional<common::POSIX_credentials> peer)
      : m_wrapper{std::move(wrapper)},
        m_context{std::move(context)},
        m_technology_tracker{std::move(technology_tracker)},
        m_uri{std::move(uri)},
        m_receive_channel{std::move(receive_channel)},
        m_send_channel{std::move(send_channel)},
        m_on_status_change{std::move(on_status_change)},
        m_peer_credentials{peer} {}

  Connection_qnxmp::~Connection_qnxmp() {
    // Shutting down comes before the joins, which would otherwise wait for a worker blocked in a
    // channel. If the connection is already lost, the job that noticed it does the shutdown as it
    // ends. The joins must be over before the members go, since the jobs use `this`.
    if (m_connected.load()) shutdown();
    m_receive_worker.stop();
    m_receive_worker.join();
    m_send_worker.stop();
    m_send_worker.join();
  }

  tovo::core::Result<common::Buffer, common::Allocation_error> Connection_qnxmp::allocate(
      common::Allocation_need need) {
    return common::allocate_heap(need);
  }

  tovo::core::Result<common::Buffer, common::Allocation_error> Connection_qnxmp::allocate(
      std::vector<common::Allocation_need> const& needs) {
    return common::allocate_heap(needs);
  }

  tovo::core::Result<common::POSIX_credentials, Connection_error> Connection_qnxmp::get_peer_credentials() const {
    // The receive worker may be setting the credentials while the application asks. Until they are
    // known, the answer is `receive_failed`.
    std::lock_guard<std::mutex> lock{m_peer_mutex};
    if (!m_peer_credentials)
      return tovo::core::Result<common::POSIX_credentials, Connection_error>{Connection_error::receive_failed};
    return *m_peer_credentials;
  }

  bool Connection_qnxmp::from_peer(common::POSIX_credentials const& sender) {
    std::lock_guard<std::mutex> lock{m_peer_mutex};
    // The accepting side knows its peer from the handshake. Where none was given, the first sender
    // becomes the peer, and later messages are compared with it.
    if (!m_peer_credentials) m_peer_credentials = sender;
    return *m_peer_credentials == sender;
  }

  void Connection_qnxmp::shutdown() {
    m_receive_channel.shutdown();
    m_send_channel.shutdown();
  }

  Connection_error Connection_qnxmp::failure(Error error, Connection_error otherwise) {
    // Errors that leave the link intact keep the caller's own code, and the connection stays
    // usable. The others clear the flag that `on_connection_change` compares at the end of the
    // job.
    if (!peer_gone(error)) return otherwise;
    m_connected.store(false);
    return Connection_error::disconnected;
  }

  void Connection_qnxmp::send(common::Buffer buffer, Send_status_callback callback) {
    auto shared = std::make_shared<common::Buffer>(std::move(buffer));
    m_send_worker.post([this, shared = std::move(shared), callback = std::move(callback)]() mutable {
      // Declared first so that it runs last: the result is posted before the status change.
      common::Final_action const check{[this, at_start = m_connected.load()] { on_connection_change(at_start); }};
      tovo::core::Result<std::size_t, Connection_error> result{Connection_error::send_failed};
      try {  // memory, or a wrapper that throws, costs this send only
        std::unique_ptr<Iovs> const iovs = m_wrapper->create_iovs(*shared);
        if (iovs) {
          unsigned char reply = 0;
          auto const sent = m_send_channel.send(*iovs, &reply, 1);
          if (!sent)
            result =
                tovo::core::Result<std::size_t, Connection_error>{failure(sent.Error(), Connection_error::send_failed)};
          // The reply byte decides, not the mere success of the call. A peer that refused the
          // message, say as too large for its receive, makes this `send_failed` while the
          // connection lives on.
          if (sent && reply == reply_read_whole) result = shared->size_bytes();
        }
      } catch (std::exception const&) {  // NOLINT(bugprone-empty-catch): the send failed, as `result` says
      }
      hand_on(m_context, callback, result);
    });
  }

  void Connection_qnxmp::receive(std::size_t size, Receive_callback callback) {
    m_receive_worker.post([this, size, callback = std::move(callback)]() mutable {
      common::Final_action const check{[this, at_start = m_connected.load()] { on_connection_change(at_start); }};
      Buffer_result result{Connection_error::receive_failed};
      try {  // memory, or a wrapper that throws, costs this receive only
        result = receive_internal(size);
      } catch (std::exception const&) {  // NOLINT(bugprone-empty-catch): the receive failed, as `result` says
      }
      hand_on(m_context, callback, std::move(result));
    });
  }

  On_pulse Connection_qnxmp::create_on_pulse() const {
    // Captures the id by value, so the handler needs nothing of the connection.
    return [own_channel = m_send_channel.get_channel_id()](Pulse const& pulse) {
      switch (pulse.get_kind()) {
        case Pulse::disconnect_kind:
          return Pulse_action::stop_receiving;
        case Pulse::connection_death_kind:
          // The pulse names a connection of this process, which need not be this one. With 7 as
          // the own channel, the value 7 ends the receive and 9 is passed over.
          return pulse.get_value() == own_channel ? Pulse_action::stop_receiving : Pulse_action::keep_receiving;
        default:
          return Pulse_action::keep_receiving;
      }
    };
  }

  Buffer_result Connection_qnxmp::receive_internal(std::size_t size) {
    // Just a landing place for the receive. Its content is not used: `read_and_reply` fetches the
    // message again from offset 0, into a buffer of the right length.
    std::vector<unsigned char> scratch(m_wrapper->get_receive_buffer_size(), 0);
    On_pulse const on_pulse = create_on_pulse();
    for (;;) {
      common::POSIX_credentials sender{};
      auto const received =
          m_receive_channel.receive(scratch.empty() ? nullptr : scratch.data(), scratch.size(), on_pulse, sender);
      if (!received) return Buffer_result{failure(received.Error(), Connection_error::receive_failed)};
      auto const [receive_id, length] = received.Value();
      if (from_peer(sender)) return read_and_reply(size, receive_id, length);
      // The stranger is blocked until it is answered. Its message does not use up the caller's
      // receive, which waits for the next one.
      static_cast<void>(m_receive_channel.reply(receive_id, m_reply_status, &reply_refused, 1));  // a stranger's
    }
  }

  Buffer_result Connection_qnxmp::read_and_reply(std::size_t size, std::int32_t receive_id, std::size_t length) {
    unsigned char reply_byte = reply_refused;
    tovo::core::Result<void, Error> replied{};
    Buffer_result result{Connection_error::receive_failed};
    {
      // Answers on each way out of this block, early returns included, and with a refusal unless
      // the byte was changed before. The block ends before `replied` is looked at.
      common::Final_action const answer{
          [&] { replied = m_receive_channel.reply(receive_id, m_reply_status, &reply_byte, 1); }};
      // With a `size` of 64, a message of 100 bytes is refused and lost, while one of exactly 64
      // is taken.
      if (size < length) return Buffer_result{Connection_error::message_too_large};
      auto buffer = common::allocate_heap(common::Allocation_need{length, receive_alignment});
      if (!buffer) return Buffer_result{Connection_error::message_too_large};
      auto const& chunk = buffer.Value().chunks().front();
      auto const read = m_receive_channel.read(receive_id, chunk.data(), length, 0);
      if (!read) return Buffer_result{failure(read.Error(), Connection_error::receive_failed)};
      if (read.Value() != buffer.Value().size_bytes()) return Buffer_result{Connection_error::receive_failed};
      // Set only once the whole message has been read, so that the peer is never told of a success
      // that a later step undoes.
      reply_byte = reply_read_whole;
      result = std::move(buffer).Value();
    }
    // Without the reply the peer cannot know its message arrived, so the message is dropped here
    // as well and the error returned instead.
    if (!replied) return Buffer_result{failure(replied.Error(), Connection_error::receive_failed)};
    return result;
  }

  void Connection_qnxmp::on_connection_change(bool connected_at_start) {
    // Acts only in a job that began connected and ends disconnected. A job begun after the loss
    // sees false both times and leaves.
    if (m_connected.load() == connected_at_start) return;
    // Also frees the other worker, which may still be blocked in its channel.
    shutdown();
    // Overlapping jobs may both see the change; the application hears of it once.
    if (m_disconnection_reported.exchange(true)) return;
    // Called as a job ends, from a destructor: memory that cannot be had loses the report,
    // not the process.
    try {
      m_context.post(std::function<void()>{[callback = m_on_status_change] {
        callback(Connection_status::connected, Connection_status::disconnected);
      }});
    } catch (std::exception const&) {  // NOLINT(bugprone-empty-catch): no job is left to tell
    }
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
