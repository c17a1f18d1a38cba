/*
 * Channels here hold their wrapper behind a mutex and forward their operations to it with the
 * channel's id or attach point. An operation first copies the shared pointer, so the wrapper stays
 * alive for the call even when another thread shuts the channel down meanwhile. Shutdown takes the
 * pointer out, which makes later operations fail and a second shutdown do nothing. A receive
 * channel has two such pointers, and its receive and shutdown read or take them as a pair under
 * both mutexes.
 */
#include "tovo/kiv/ipc/qnxmp/qnx_os_wrapper.h"

namespace tovo::kiv::ipc::qnxmp {

namespace {
using Error = Qnx_os_wrapper_error;
template <class T>
tovo::core::Result<T, Error> failure(Error error) {
  return tovo::core::Result<T, Error>{error};
}
}  // namespace

// A moved-to channel first shuts down what it held, as its destructor would.
Qnx_os_wrapper::TX_channel& Qnx_os_wrapper::TX_channel::operator=(TX_channel&& other) noexcept {
  // Without this test a self-move would shut the channel down.
  if (this != &other) {
    if (m_qnx_os_wrapper) shutdown();
    // This leaves `other` with a null holder, so its destructor and its shutdown skip the close
    // and the id is closed once.
    m_qnx_os_wrapper = std::move(other.m_qnx_os_wrapper);
    m_channel_id = other.m_channel_id;
  }
  return *this;
}

Qnx_os_wrapper::TX_channel::TX_channel(std::shared_ptr<Qnx_os_wrapper> wrapper, std::int32_t channel_id)
    : m_qnx_os_wrapper{std::make_unique<Mutexed_ptr<Qnx_os_wrapper>>(std::move(wrapper))}, m_channel_id{channel_id} {}

Qnx_os_wrapper::TX_channel::~TX_channel() {
  if (m_qnx_os_wrapper) shutdown();
}

tovo::core::Result<void, Error> Qnx_os_wrapper::TX_channel::send(void const* message, std::size_t size, void* reply,
                                                                 std::size_t reply_size) {
  auto const wrapper = m_qnx_os_wrapper ? m_qnx_os_wrapper->copy() : nullptr;
  if (!wrapper) return failure<void>(Error::channel_shut_down);
  return wrapper->send(m_channel_id, message, size, reply, reply_size);
}

tovo::core::Result<void, Error> Qnx_os_wrapper::TX_channel::send(Iovs const& message, void* reply,
                                                                 std::size_t reply_size) {
  auto const wrapper = m_qnx_os_wrapper ? m_qnx_os_wrapper->copy() : nullptr;
  if (!wrapper) return failure<void>(Error::channel_shut_down);
  return wrapper->send(m_channel_id, message, reply, reply_size);
}

void Qnx_os_wrapper::TX_channel::shutdown() {
  if (!m_qnx_os_wrapper) return;
  // Taking the pointer empties the holder, so of several shutdowns only the first gets a wrapper
  // and closes the id.
  if (auto const wrapper = m_qnx_os_wrapper->take()) wrapper->close_tx_channel(m_channel_id);
}

Qnx_os_wrapper::RX_channel::RX_channel(std::shared_ptr<Qnx_os_wrapper> wrapper,
                                       std::unique_ptr<Name_attach> attach_point)
    : m_qnx_os_wrapper{std::make_unique<Mutexed_ptr<Qnx_os_wrapper>>(std::move(wrapper))},
      m_attach_point{std::make_unique<Mutexed_ptr<Name_attach>>(std::move(attach_point))} {
  // Receive and shutdown rely on both pointers being there together, so a channel must not start
  // with only one of them.
  ORVA_EXPECTS(m_qnx_os_wrapper->copy());
  ORVA_EXPECTS(m_attach_point->copy());
}

Qnx_os_wrapper::RX_channel& Qnx_os_wrapper::RX_channel::operator=(RX_channel&& other) noexcept {
  if (this != &other) {
    if (m_attach_point) shutdown();
    m_qnx_os_wrapper = std::move(other.m_qnx_os_wrapper);
    m_attach_point = std::move(other.m_attach_point);
  }
  return *this;
}

Qnx_os_wrapper::RX_channel::~RX_channel() {
  if (m_attach_point) shutdown();
}

// Runs `builder` while both mutexes are held, so a receive sees either both pointers or neither,
// not a half-finished shutdown. The builder must use the `_locked` calls, as the mutexes are taken
// already.
Qnx_os_wrapper::RX_channel::Essentials Qnx_os_wrapper::RX_channel::lock_construct_rx_essentials(
    std::function<Essentials()> const& builder) {
  std::unique_lock<std::mutex> attach_lock{m_attach_point->m_mutex, std::defer_lock};
  std::unique_lock<std::mutex> wrapper_lock{m_qnx_os_wrapper->m_mutex, std::defer_lock};
  // std::lock takes the two mutexes without deadlock, whatever order another thread takes them in.
  std::lock(attach_lock, wrapper_lock);
  Essentials essentials = builder();
  wrapper_lock.unlock();
  attach_lock.unlock();
  return essentials;
}

tovo::core::Result<Qnx_os_wrapper::Message, Error> Qnx_os_wrapper::RX_channel::receive(
    void* buffer, std::size_t size, On_pulse const& on_pulse, common::POSIX_credentials& credentials) {
  if (!m_attach_point) return failure<Message>(Error::receive_on_shut_down_channel);
  // The local copy of the attach point outlives a shutdown, so its channel id can still be asked
  // for on later turns of the loop.
  auto const [attach_point, first_wrapper] = lock_construct_rx_essentials([this] {
    auto attach = m_attach_point->copy_locked();
    return Essentials{std::move(attach), m_qnx_os_wrapper->copy_locked()};
  });
  if (!first_wrapper) return failure<Message>(Error::receive_on_shut_down_channel);
  ORVA_EXPECTS(attach_point);
  for (;;) {
    // Copied anew on each turn: a shutdown during the last wait shows here as channel_shut_down,
    // while one before the first copy gives receive_on_shut_down_channel.
    auto const wrapper = m_qnx_os_wrapper->copy();
    if (!wrapper) return failure<Message>(Error::channel_shut_down);
    auto received = wrapper->receive(attach_point->get_channel_id(), buffer, size, credentials);
    if (!received) return failure<Message>(received.Error());
    Received& what = received.Value();
    if (auto const* message = ara::core::get_if<0>(&what)) return *message;
    std::unique_ptr<Pulse> const pulse = std::move(ara::core::get<1>(what));
    // keep_receiving goes back to waiting, so the caller gets an answer only for a message, an
    // error or a pulse that stops the receive.
    if (on_pulse(*pulse) != Pulse_action::keep_receiving) return failure<Message>(Error::receive_ended_by_pulse);
  }
}

tovo::core::Result<std::size_t, Error> Qnx_os_wrapper::RX_channel::read(std::int32_t receive_id, void* buffer,
                                                                        std::size_t size, std::size_t offset) {
  auto const wrapper = m_qnx_os_wrapper ? m_qnx_os_wrapper->copy() : nullptr;
  if (!wrapper) return failure<std::size_t>(Error::channel_shut_down);
  return wrapper->read(receive_id, buffer, size, offset);
}

tovo::core::Result<void, Error> Qnx_os_wrapper::RX_channel::reply(std::int32_t receive_id, std::int64_t status,
                                                                  void const* data, std::size_t size) {
  auto const wrapper = m_qnx_os_wrapper ? m_qnx_os_wrapper->copy() : nullptr;
  if (!wrapper) return failure<void>(Error::channel_shut_down);
  return wrapper->reply(receive_id, status, data, size);
}

void Qnx_os_wrapper::RX_channel::shutdown() {
  if (!m_attach_point) return;
  // Both pointers are moved out under the locks, but the close runs after the locks are released,
  // so it holds up no other operation on them.
  auto [attach_point, os_wrapper] = lock_construct_rx_essentials([this] {
    auto attach = m_attach_point->move_locked();
    return Essentials{std::move(attach), m_qnx_os_wrapper->move_locked()};
  });
  if (attach_point) {
    ORVA_EXPECTS(nullptr != os_wrapper);
    os_wrapper->close_rx_channel(*attach_point);
  }
}

}  // namespace tovo::kiv::ipc::qnxmp
