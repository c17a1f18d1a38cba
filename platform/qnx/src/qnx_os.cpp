// Named channels over Unix-domain stream sockets. A receive channel is a listening socket;
// each connection to it is one sender, which begins with one introduction byte. A message is
// its 8-byte length and its head, the first 4096 bytes at most; the receiver asks for the
// rest as it reads it, with a pull (8-byte kind 1, 8-byte offset, 8-byte count), and ends
// the message with a reply (8-byte kind 0, 8-byte status, 8-byte length and its bytes). A
// sender sends one message at a time and waits for its reply.
//
// The receiver never waits on one sender while receiving: its sockets do not block, a head
// is handed on once it has arrived, and a receiver keeps no more of a message than its head,
// so what a peer can make it keep is bounded by the head and the number of senders. A read
// waits on the one sender whose message it reads. What a sender announces is checked against
// the limit before anything is kept.

#include "tovo/kiv/ipc/qnxmp/qnx_os.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "channel_binding.h"
#include "framing_transfer.h"
#include "sender_table.h"
#include "socket_os_wrapper.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  constexpr int backoff_ms = 100;  // while the process is out of descriptors

  Result<Socket_os_wrapper::RX_channel> Socket_os_wrapper::create_rx_channel(std::string const& name) {
    try {
      return attach(name);
    } catch (std::bad_alloc const&) {
      return failure<RX_channel>(Error::out_of_memory);
    }
  }

  Result<Socket_os_wrapper::TX_channel> Socket_os_wrapper::create_tx_channel(std::string const& name) {
    try {
      return open(name);
    } catch (std::bad_alloc const&) {
      return failure<TX_channel>(Error::out_of_memory);
    }
  }

  std::unique_ptr<Iovs> Socket_os_wrapper::create_iovs(common::Buffer const& buffer) const {
    try {
      auto vectors = std::make_unique<Vectors>();
      vectors->vectors.reserve(std::max<std::size_t>(buffer.chunks().size(), 1));
      for (auto const& chunk : buffer.chunks()) {
        vectors->vectors.push_back(iovec{chunk.data(), static_cast<std::size_t>(chunk.size())});
      }
      if (vectors->vectors.empty()) vectors->vectors.push_back(iovec{nullptr, 0});
      vectors->total = buffer.size_bytes();
      return vectors;
    } catch (std::bad_alloc const&) {
      return nullptr;  // the one send that needed it fails
    }
  }

  Result<void> Socket_os_wrapper::send(std::int32_t channel_id, void const* message, std::size_t size, void* reply,
                                       std::size_t reply_size) {
    try {
      std::vector<iovec> const vectors{iovec{const_cast<void*>(message), size}};  // NOLINT: sendmsg only reads it
      return transfer(channel_id, vectors, size, carried_name(message, size), reply, reply_size);
    } catch (std::bad_alloc const&) {
      return failure<void>(Error::out_of_memory);
    }
  }

  Result<void> Socket_os_wrapper::send(std::int32_t channel_id, Iovs const& message, void* reply,
                                       std::size_t reply_size) {
    try {
      auto const& list = static_cast<Vectors const&>(message);
      return transfer(channel_id, list.vectors, list.total, {}, reply, reply_size);
    } catch (std::bad_alloc const&) {
      return failure<void>(Error::out_of_memory);
    }
  }

  Result<Socket_os_wrapper::Received> Socket_os_wrapper::receive(std::int32_t channel_id, void* buffer,
                                                                 std::size_t size,
                                                                 common::POSIX_credentials& credentials) {
    std::shared_ptr<Receive_channel> const channel = find(m_receive_channels, channel_id);
    if (!channel) return failure<Received>(Error::channel_closed);
    try {
      return receive_on(channel, buffer, size, credentials);
    } catch (std::bad_alloc const&) {
      return failure<Received>(Error::busy);  // this receive only: the next one tries again
    }
  }

  Result<std::size_t> Socket_os_wrapper::read(std::int32_t receive_id, void* buffer, std::size_t size,
                                              std::size_t offset) {
    std::shared_ptr<Sender> sender;
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    {
      std::lock_guard<std::mutex> lock{m_mutex};
      auto const entry = m_pending.find(receive_id);
      if (entry == m_pending.end()) return failure<std::size_t>(Error::bad_receive_id);
      sender = entry->second;
      if (offset >= sender->length) return std::size_t{0};
      std::size_t const count = std::min<std::uint64_t>(size, sender->length - offset);
      std::size_t const kept =
          std::min<std::size_t>(count, sender->head.size() > offset ? sender->head.size() - offset : 0);
      if (kept > 0) std::memcpy(buffer, sender->head.data() + offset, kept);
      from = offset + kept;
      to = offset + count;
    }
    if (from < to) {
      try {
        auto const pulled = pull(*sender, from, to - from, static_cast<unsigned char*>(buffer) + (from - offset));
        if (!pulled) return failure<std::size_t>(pulled.Error());
      } catch (std::bad_alloc const&) {
        return failure<std::size_t>(Error::out_of_memory);  // nothing was asked: the next read tries again
      }
    }
    return static_cast<std::size_t>(to - offset);
  }

  Result<void> Socket_os_wrapper::reply(std::int32_t receive_id, std::int64_t status, void const* data,
                                        std::size_t size) {
    std::shared_ptr<Sender> sender;
    std::vector<unsigned char> request;  // the head of the message answered
    {
      std::lock_guard<std::mutex> lock{m_mutex};
      auto const entry = m_pending.find(receive_id);
      if (entry == m_pending.end()) return failure<void>(Error::bad_receive_id);
      sender = entry->second;
      m_pending.erase(entry);
      request = std::move(sender->head);
      sender->head = {};
    }
    bool sent = false;
    int error = ENOMEM;
    try {
      // An accepting answer that names a channel of ours makes it the private channel of
      // whoever asked; without memory for the name, the answer is not given either.
      // The channel that the request named is opened with the key of the connection that
      // asked, so that it is let in there, and only there.
      if (status == 0) {
        Key const key = sender->incoming.key();
        bind(carried_name(data, size), key);
        grant(carried_name(request.data(), request.size()), key);
      }
      std::uint64_t const header[3] = {frame_reply, static_cast<std::uint64_t>(status), size};
      std::vector<unsigned char> bytes(sizeof header + size);
      std::memcpy(bytes.data(), header, sizeof header);
      if (size > 0) std::memcpy(bytes.data() + sizeof header, data, size);
      sent = send_or_keep(*sender, bytes);
      error = errno;
    } catch (std::bad_alloc const&) {
      ::shutdown(sender->socket.get(), SHUT_RDWR);  // the sender learns that its message is lost
    }
    if (auto const channel = sender->channel.lock()) channel->wake_up();  // it listens to this sender again
    if (!sent) return failure<void>(from_errno(error));
    return {};
  }

  std::unique_lock<std::mutex> Socket_os_wrapper::closing_lock() {
    std::unique_lock<std::mutex> lock{m_mutex, std::defer_lock};
    if (m_owner == ::getpid()) {
      lock.lock();
    } else {
      static_cast<void>(lock.try_lock());
    }
    return lock;
  }

  // A forked child that closes its copy of a channel lets go of nothing that the parent
  // shares with it: it shuts down no socket and removes no file (a receive channel's copy
  // takes no lock either), and waits for no lock that the parent's threads held at the fork.
  // Its descriptors close with its copy of the wrapper or at its exit.
  void Socket_os_wrapper::close_tx_channel(std::int32_t channel_id) {
    std::shared_ptr<Send_channel> channel;
    {
      std::unique_lock<std::mutex> const lock = closing_lock();
      if (!lock.owns_lock()) return;
      auto const entry = m_send_channels.find(channel_id);
      if (entry == m_send_channels.end()) return;
      channel = std::move(entry->second);
      m_send_channels.erase(entry);
    }
    if (channel->owner != ::getpid()) return;
    channel->closed.store(true);
    ::shutdown(channel->socket.get(), SHUT_RDWR);  // wakes a send waiting for its reply
  }

  void Socket_os_wrapper::close_rx_channel(Name_attach& attach_point) {
    std::shared_ptr<Receive_channel> const channel = static_cast<Attach_point&>(attach_point).channel();
    if (channel->owner != ::getpid()) return;
    std::vector<std::shared_ptr<Sender>> released;  // their descriptors close on the way out
    {
      std::lock_guard<std::mutex> senders_lock{channel->mutex};
      if (channel->closed.exchange(true)) return;
      common::socket_file::remove_if_placed(channel->path, channel->placed);
      released.swap(channel->senders);
      for (auto const& sender : released)
        ::shutdown(sender->socket.get(), SHUT_RDWR);
      // A forked child's copy of its own channel may find the wrapper's lock held: what the
      // wrapper keeps of the channel then goes with the wrapper.
      std::unique_lock<std::mutex> const lock = closing_lock();
      if (lock.owns_lock()) {
        m_receive_channels.erase(channel->id);
        for (auto const& sender : released)
          forget(*sender);
        for (auto entry = m_pending.begin(); entry != m_pending.end();) {
          if (entry->second->channel.lock() == channel) {
            entry = m_pending.erase(entry);
          } else {
            ++entry;
          }
        }
      }
    }
    std::uint64_t const one = 1;
    static_cast<void>(::write(channel->closing.get(), &one, sizeof one));  // ends a read that waits
    channel->wake_up();
  }

  Result<Socket_os_wrapper::Received> Socket_os_wrapper::receive_on(std::shared_ptr<Receive_channel> const& channel,
                                                                    void* buffer, std::size_t size,
                                                                    common::POSIX_credentials& credentials) {
    bool backing_off = false;  // the listener waits while the process is out of descriptors
    for (;;) {
      if (channel->closed.load()) return failure<Received>(Error::channel_closed);
      if (auto const pulse = next_pulse(*channel)) {
        return Received{std::unique_ptr<Pulse>{std::make_unique<Disconnect_pulse>(*pulse)}};
      }
      std::vector<std::shared_ptr<Sender>> idle = idle_senders(*channel);
      int const silence_ms = let_silent_go(*channel, idle);
      if (auto const next = first_whole(idle)) {
        if (admitted(*channel, *next)) return deliver(*channel, next, buffer, size, credentials);
        drop_sender(*channel, next);  // a stranger on a private channel
        continue;
      }
      std::vector<pollfd> fds{{channel->wake.get(), POLLIN, 0},
                              {backing_off ? -1 : channel->listener.get(), POLLIN, 0}};
      for (auto const& sender : idle)
        // A sender that has not read its last answer is not listened to until it has: what
        // a receiver keeps for one sender stays one answer.
        fds.push_back({sender->socket.get(), static_cast<short>(has_outgoing(*sender) ? POLLOUT : POLLIN), 0});
      int const timeout = backing_off && (silence_ms < 0 || backoff_ms < silence_ms) ? backoff_ms : silence_ms;
      if (::poll(fds.data(), fds.size(), timeout) < 0) {
        if (errno == EINTR) continue;
        return failure<Received>(from_errno(errno));
      }
      backing_off = false;
      if (fds[0].revents != 0) {
        std::uint64_t count = 0;
        static_cast<void>(::read(channel->wake.get(), &count, sizeof count));
      }
      if (fds[1].revents != 0) backing_off = !accept_sender(channel);
      for (std::size_t i = 0; i < idle.size(); ++i) {
        short const events = fds[i + 2].revents;
        Sender& sender = *idle[i];
        if ((events & (POLLOUT | POLLHUP | POLLERR)) != 0 && has_outgoing(sender)) flush(sender);
        if ((events & (POLLIN | POLLHUP | POLLERR)) == 0 || sender.incoming.whole() || has_outgoing(sender)) continue;
        switch (take_bytes(sender)) {
          case Arrival::more:
            // A stranger on a private channel is let go as soon as its key is known, so
            // that one which never sends a message holds no place either.
            if (sender.incoming.introduced() && !admitted(*channel, sender)) drop_sender(*channel, idle[i]);
            break;
          case Arrival::whole:
            sender.whole_since = ++channel->wholes;
            break;
          case Arrival::stranger:
            drop_sender(*channel, idle[i]);
            break;
          case Arrival::too_long:
            drop_sender(*channel, idle[i]);
            if (!admitted(*channel, sender)) break;
            add_pulse(*channel, sender.id);  // the sender is gone for its receiver too
            return failure<Received>(Error::message_too_big);
          case Arrival::ended:
            drop_sender(*channel, idle[i]);
            if (channel->closed.load()) return failure<Received>(Error::channel_closed);
            if (sender.incoming.introduced() && admitted(*channel, sender)) {
              return Received{std::unique_ptr<Pulse>{std::make_unique<Disconnect_pulse>(sender.id)}};
            }
            break;
        }
      }
    }
  }

  Socket_os_wrapper::Arrival Socket_os_wrapper::take_bytes(Sender& sender) {
    try {
      for (;;) {
        auto const [at, room] = sender.incoming.space();
        ssize_t const got = ::recv(sender.socket.get(), at, room, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Arrival::more;
        if (got <= 0) return Arrival::ended;
        bool const introduced = sender.incoming.introduced();
        switch (sender.incoming.arrived(static_cast<std::size_t>(got))) {
          case Incoming::Outcome::more:
            break;
          case Incoming::Outcome::whole:
            return Arrival::whole;
          case Incoming::Outcome::refused:
            return introduced ? Arrival::too_long : Arrival::stranger;
        }
      }
    } catch (std::bad_alloc const&) {
      return Arrival::ended;
    }
  }

  std::shared_ptr<Sender> Socket_os_wrapper::first_whole(std::vector<std::shared_ptr<Sender>> const& senders) {
    std::shared_ptr<Sender> first;
    for (auto const& sender : senders) {
      if (sender->incoming.whole() && (!first || sender->whole_since < first->whole_since)) first = sender;
    }
    return first;
  }

  Result<Socket_os_wrapper::Received> Socket_os_wrapper::deliver(Receive_channel& channel,
                                                                 std::shared_ptr<Sender> const& sender, void* buffer,
                                                                 std::size_t size,
                                                                 common::POSIX_credentials& credentials) {
    std::uint64_t const length = sender->incoming.length();
    std::vector<unsigned char> head = sender->incoming.take();
    std::size_t const count = std::min(size, head.size());
    if (buffer != nullptr && count > 0) std::memcpy(buffer, head.data(), count);
    {
      std::lock_guard<std::mutex> senders_lock{channel.mutex};
      if (channel.closed.load()) return failure<Received>(Error::channel_closed);
      std::lock_guard<std::mutex> lock{m_mutex};
      sender->head = std::move(head);
      sender->length = length;
      m_pending[sender->id] = sender;
    }
    credentials = sender->credentials;
    return Received{Message{sender->id, static_cast<std::size_t>(length)}};
  }

  }  // namespace

  std::shared_ptr<Qnx_os_wrapper> make_qnx_os_wrapper(std::string channel_directory, std::size_t receive_buffer_size) {
    return std::make_shared<Socket_os_wrapper>(std::move(channel_directory), receive_buffer_size);
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
