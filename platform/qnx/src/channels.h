// The wrapper's channels: a receive channel with the senders connected to it, a send
// channel with the key it introduced itself with, and the objects that hand them out.
// Part of qnx_os.cpp, which alone includes it: what it holds keeps internal linkage.
#pragma once

#include "framing.h"
#include "tovo/kiv/ipc/common/socket_file.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  struct Receive_channel;

  // One sender connected to a receive channel.
  struct Sender {
    Descriptor socket;  // does not block
    std::int32_t id{0};
    common::POSIX_credentials credentials;
    std::chrono::steady_clock::time_point accepted_at;  // until its introduction, for the time it has
    std::weak_ptr<Receive_channel> channel;
    Incoming incoming;                    // the receiving thread's
    std::uint64_t whole_since{0};         // when `incoming` became whole, for turns in arrival order
    std::vector<unsigned char> head;      // of the pending message; guarded by the wrapper's mutex
    std::uint64_t length{0};              // of the pending message
    std::mutex read_mutex;                // one read of the pending message at a time
    std::mutex out_mutex;                 // guards outgoing
    std::vector<unsigned char> outgoing;  // frames the socket did not take yet
  };

  struct Receive_channel {
    std::int32_t id{0};
    std::string name;
    std::string path;
    common::socket_file::Placed placed;  // the socket file at `path` while it is this channel's
    Descriptor listener;
    Descriptor wake;                  // an eventfd: closing the channel or a reply wakes the receiver
    Descriptor closing;               // an eventfd, written once when the channel closes, never read
    std::atomic<bool> closed{false};  // set with `mutex` held
    std::mutex mutex;                 // guards senders and pulses; taken before the wrapper's mutex
    std::vector<std::shared_ptr<Sender>> senders;
    std::vector<std::int32_t> pulses;  // disconnections still to hand on
    std::optional<Key> peer;           // the key of the one peer it takes messages from; the wrapper's mutex
    std::uint64_t wholes{0};           // the receiving thread's count of messages become whole
    pid_t const owner{::getpid()};     // a forked child's copy is not its own

    void wake_up() const noexcept {
      std::uint64_t const one = 1;
      static_cast<void>(::write(wake.get(), &one, sizeof one));
    }
  };

  struct Send_channel {
    std::int32_t id{0};
    Descriptor socket;
    Key key{};              // what it introduced itself with
    std::mutex send_mutex;  // one message at a time
    std::atomic<bool> closed{false};
    pid_t const owner{::getpid()};  // a forked child's copy is not its own
  };

  class Attach_point final : public Name_attach {
   public:
    explicit Attach_point(std::shared_ptr<Receive_channel> channel) noexcept : m_channel{std::move(channel)} {}
    std::int32_t get_channel_id() const override { return m_channel->id; }
    std::shared_ptr<Receive_channel> const& channel() const noexcept { return m_channel; }

   private:
    std::shared_ptr<Receive_channel> m_channel;
  };

  class Vectors final : public Iovs {
   public:
    std::vector<iovec> vectors;
    std::uint64_t total{0};
  };

  class Disconnect_pulse final : public Pulse {
   public:
    explicit Disconnect_pulse(std::int32_t id) noexcept : m_id{id} {}
    std::int32_t get_id() const override { return m_id; }
    std::uint8_t get_kind() const override { return disconnect_kind; }
    std::int32_t get_value() const override { return 0; }

   private:
    std::int32_t m_id;
  };
  }  // namespace
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
