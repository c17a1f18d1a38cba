#pragma once
/// The operating-system calls of the QNX message-passing transport. The transport makes no
/// system call for messaging of its own: the application implements Qnx_os_wrapper and
/// hands it to the technology as a shared pointer, which every acceptor, initiator,
/// connection and channel then shares. The same in applications of both flavours.
///
/// A channel keeps its own reference to the wrapper behind a mutex, so that another thread
/// can shut it down while a receive is blocked in it; after the shutdown every operation
/// fails without calling the wrapper, and the wrapper's close operation is called at most
/// once per channel. A channel may be used at once by one receiving thread, by threads that
/// read and reply, and by a thread that shuts it down. Channels are move-only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "ara/core/variant.h"
#include "tovo/core/expects.h"
#include "tovo/core/result.h"
#include "tovo/kiv/ipc/common/buffer.h"
#include "tovo/kiv/ipc/common/posix_credentials.h"

namespace tovo::kiv::ipc::qnxmp {

/// The values 0 to 19 are the wrapper implementation's; the transport reads them in classes:
/// on a connection, `peer_gone`, `connection_lost` (and the channel's own
/// `receive_ended_by_pulse`) mean that the peer is gone; on the initiator's handshake,
/// `permission_denied` and `out_of_memory` become Initiator_error::not_permitted and
/// `name_not_permitted` Initiator_error::invalid_address; on the acceptor every value goes
/// through map_error. The channels themselves add the values from 20 on.
enum class Qnx_os_wrapper_error : std::uint8_t {
  permission_denied = 0,
  name_in_use = 1,
  no_such_name = 2,
  no_such_process = 3,
  peer_gone = 4,
  io_error = 5,
  channel_closed = 6,
  message_too_big = 7,
  bad_receive_id = 8,
  bad_channel_id = 9,
  interrupted = 10,
  try_again = 11,
  out_of_memory = 12,
  name_not_permitted = 13,
  bad_address = 14,
  too_many_channels = 15,
  busy = 16,
  connection_lost = 17,
  timed_out = 18,
  too_many_connections = 19,
  channel_shut_down = 20,             ///< an operation met a channel that was shut down
  receive_ended_by_pulse = 21,        ///< the pulse callback answered other than `keep_receiving`
  receive_on_shut_down_channel = 22,  ///< a receive started on a channel already shut down
};

/// The answer of a receive's pulse callback.
enum class Pulse_action : std::uint8_t { keep_receiving = 0, stop_receiving = 1 };

/// A short notification that a receive returns instead of a message. The transport reads
/// kind 1 (a peer's connection went away; the id names it) and kind 0 (a connection of this
/// process lost its channel; the value is that connection's channel id).
class Pulse {
 public:
  static constexpr std::uint8_t disconnect_kind = 1;
  static constexpr std::uint8_t connection_death_kind = 0;

  virtual ~Pulse() = default;
  virtual std::int32_t get_id() const = 0;
  virtual std::uint8_t get_kind() const = 0;
  virtual std::int32_t get_value() const = 0;
};

/// The attach point of a named receive channel.
class Name_attach {
 public:
  virtual ~Name_attach() = default;
  virtual std::int32_t get_channel_id() const = 0;
};

/// I/O vectors over a buffer's chunks, for a gathering send; only the wrapper looks inside.
class Iovs {
 public:
  virtual ~Iovs() = default;
};

using On_pulse = std::function<Pulse_action(Pulse const&)>;

class Qnx_os_wrapper {
 public:
  template <class T>
  class Mutexed_ptr;
  class RX_channel;
  class TX_channel;

  using Message = std::tuple<std::int32_t, std::size_t>;  ///< receive id, full message length
  using Received = ara::core::Variant<Message, std::unique_ptr<Pulse>>;

  virtual ~Qnx_os_wrapper() = default;

  /// Bytes of the scratch buffer each connection receive hands to `receive`; 0 for none.
  virtual std::size_t get_receive_buffer_size() const = 0;
  /// A receive channel attached under `name`, made with the RX_channel constructor.
  virtual tovo::core::Result<RX_channel, Qnx_os_wrapper_error> create_rx_channel(std::string const& name) = 0;
  /// A connection to the channel attached under `name`, made with the TX_channel constructor.
  virtual tovo::core::Result<TX_channel, Qnx_os_wrapper_error> create_tx_channel(std::string const& name) = 0;
  /// A non-empty list covering the buffer's chunks in order; empty when memory cannot be had.
  virtual std::unique_ptr<Iovs> create_iovs(common::Buffer const& buffer) const = 0;
  virtual void release_connection(std::int32_t id) = 0;
  /// Returns once the receiver replied; up to `reply_size` bytes of the reply are in `reply`.
  virtual tovo::core::Result<void, Qnx_os_wrapper_error> send(std::int32_t channel_id, void const* message,
                                                              std::size_t size, void* reply,
                                                              std::size_t reply_size) = 0;
  virtual tovo::core::Result<void, Qnx_os_wrapper_error> send(std::int32_t channel_id, Iovs const& message, void* reply,
                                                              std::size_t reply_size) = 0;
  /// Blocks until a message or a pulse arrives or the channel is closed. For a message, its
  /// first bytes are in `buffer`, the sender's identity in `credentials`, and the whole of it
  /// can be read until it is replied to.
  virtual tovo::core::Result<Received, Qnx_os_wrapper_error> receive(std::int32_t channel_id, void* buffer,
                                                                     std::size_t size,
                                                                     common::POSIX_credentials& credentials) = 0;
  virtual tovo::core::Result<std::size_t, Qnx_os_wrapper_error> read(std::int32_t receive_id, void* buffer,
                                                                     std::size_t size, std::size_t offset) = 0;
  virtual tovo::core::Result<void, Qnx_os_wrapper_error> reply(std::int32_t receive_id, std::int64_t status,
                                                               void const* data, std::size_t size) = 0;
  virtual void close_tx_channel(std::int32_t channel_id) = 0;
  /// Releases the channel and its name; a receive blocked on it returns with an error.
  virtual void close_rx_channel(Name_attach& attach_point) = 0;
};

/// A shared pointer and the mutex that guards it, in that order.
template <class T>
class Qnx_os_wrapper::Mutexed_ptr {
  std::shared_ptr<T> m_pointer;

 public:
  explicit Mutexed_ptr(std::shared_ptr<T> pointer) noexcept : m_pointer{std::move(pointer)} {}

  std::shared_ptr<T> copy() {
    std::lock_guard<std::mutex> lock{m_mutex};
    return m_pointer;
  }
  /// The caller holds `m_mutex`.
  std::shared_ptr<T> copy_locked() {
    ORVA_EXPECTS(!m_mutex.try_lock());
    return m_pointer;
  }
  /// The caller holds `m_mutex`.
  std::shared_ptr<T> move_locked() {
    ORVA_EXPECTS(!m_mutex.try_lock());
    return std::move(m_pointer);
  }
  std::shared_ptr<T> take() {
    std::lock_guard<std::mutex> lock{m_mutex};
    return std::move(m_pointer);
  }

  std::mutex m_mutex;
};

class Qnx_os_wrapper::TX_channel {
 public:
  TX_channel(std::shared_ptr<Qnx_os_wrapper> wrapper, std::int32_t channel_id);
  TX_channel(TX_channel&&) noexcept = default;
  TX_channel& operator=(TX_channel&& other) noexcept;
  TX_channel(TX_channel const&) = delete;
  TX_channel& operator=(TX_channel const&) = delete;
  ~TX_channel();

  tovo::core::Result<void, Qnx_os_wrapper_error> send(void const* message, std::size_t size, void* reply,
                                                      std::size_t reply_size);
  tovo::core::Result<void, Qnx_os_wrapper_error> send(Iovs const& message, void* reply, std::size_t reply_size);
  std::int32_t get_channel_id() const noexcept { return m_channel_id; }
  void shutdown();

 private:
  std::unique_ptr<Mutexed_ptr<Qnx_os_wrapper>> m_qnx_os_wrapper;
  std::int32_t m_channel_id;
};

class Qnx_os_wrapper::RX_channel {
 public:
  using Essentials = std::tuple<std::shared_ptr<Name_attach>, std::shared_ptr<Qnx_os_wrapper>>;

  RX_channel(std::shared_ptr<Qnx_os_wrapper> wrapper, std::unique_ptr<Name_attach> attach_point);
  RX_channel(RX_channel&&) noexcept = default;
  RX_channel& operator=(RX_channel&& other) noexcept;
  RX_channel(RX_channel const&) = delete;
  RX_channel& operator=(RX_channel const&) = delete;
  ~RX_channel();

  /// A message's receive id and full length; pulses go to `on_pulse` and receiving goes on
  /// while it answers `keep_receiving`.
  tovo::core::Result<Message, Qnx_os_wrapper_error> receive(void* buffer, std::size_t size, On_pulse const& on_pulse,
                                                            common::POSIX_credentials& credentials);
  tovo::core::Result<std::size_t, Qnx_os_wrapper_error> read(std::int32_t receive_id, void* buffer, std::size_t size,
                                                             std::size_t offset);
  tovo::core::Result<void, Qnx_os_wrapper_error> reply(std::int32_t receive_id, std::int64_t status, void const* data,
                                                       std::size_t size);
  void shutdown();
  /// Runs `builder` with both mutexes held (taken together, without deadlock).
  Essentials lock_construct_rx_essentials(std::function<Essentials()> const& builder);

 private:
  std::unique_ptr<Mutexed_ptr<Qnx_os_wrapper>> m_qnx_os_wrapper;
  std::unique_ptr<Mutexed_ptr<Name_attach>> m_attach_point;
};

}  // namespace tovo::kiv::ipc::qnxmp
