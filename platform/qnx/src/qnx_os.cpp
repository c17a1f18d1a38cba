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

#include "channel_ids.h"
#include "tovo/core/detail/unique_fd.h"
#include "tovo/kiv/ipc/common/socket_file.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  using Error = Qnx_os_wrapper_error;
  template <class T>
  using Result = tovo::core::Result<T, Error>;

  template <class T>
  Result<T> failure(Error error) {
    return Result<T>{error};
  }

  Error from_errno(int error) noexcept {
    switch (error) {
      case ENOENT:
      case ECONNREFUSED:
        return Error::no_such_name;
      case EACCES:
      case EPERM:
      case EROFS:
        return Error::permission_denied;
      case EADDRINUSE:
        return Error::name_in_use;
      case ENAMETOOLONG:
        return Error::bad_address;
      case EMFILE:
      case ENFILE:
        return Error::too_many_channels;
      case ENOMEM:
      case ENOBUFS:
        return Error::out_of_memory;
      case EPIPE:
      case ECONNRESET:
        return Error::peer_gone;
      case EAGAIN:
        return Error::try_again;
      default:
        return Error::io_error;
    }
  }

  using Descriptor = tovo::core::detail::Unique_fd;

  // Whole transfers on a blocking socket; false when the peer is gone or the socket was
  // shut down (errno says which, 0 for an orderly end).
  bool write_all(int fd, iovec* vectors, std::size_t count) {
    while (count > 0) {
      msghdr message{};
      message.msg_iov = vectors;
      message.msg_iovlen = std::min<std::size_t>(count, IOV_MAX);
      ssize_t const written = ::sendmsg(fd, &message, MSG_NOSIGNAL);
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      auto left = static_cast<std::size_t>(written);
      while (count > 0 && left >= vectors->iov_len) {
        left -= vectors->iov_len;
        ++vectors;
        --count;
      }
      if (count > 0) {
        vectors->iov_base = static_cast<char*>(vectors->iov_base) + left;
        vectors->iov_len -= left;
      }
    }
    return true;
  }

  bool read_all(int fd, void* data, std::size_t size) {
    auto* at = static_cast<unsigned char*>(data);
    while (size > 0) {
      ssize_t const got = ::recv(fd, at, size, MSG_WAITALL);
      if (got == 0) {
        errno = 0;
        return false;
      }
      if (got < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      at += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }

  bool discard(int fd, std::size_t size) {
    unsigned char sink[4096];
    while (size > 0) {
      std::size_t const part = std::min(size, sizeof sink);
      if (!read_all(fd, sink, part)) return false;
      size -= part;
    }
    return true;
  }

  // The part [offset, offset + count) of the message that `vectors` describe.
  std::vector<iovec> slice(std::vector<iovec> const& vectors, std::uint64_t offset, std::uint64_t count) {
    std::vector<iovec> part;
    for (iovec const& v : vectors) {
      if (count == 0) break;
      if (offset >= v.iov_len) {
        offset -= v.iov_len;
        continue;
      }
      std::size_t const take = std::min<std::uint64_t>(v.iov_len - offset, count);
      part.push_back(iovec{static_cast<char*>(v.iov_base) + offset, take});
      offset = 0;
      count -= take;
    }
    return part;
  }

  constexpr std::uint64_t message_limit = std::uint64_t{16} << 20U;
  constexpr std::uint64_t head_limit = 4096;            // what a sender sends unasked: the largest handshake
  constexpr std::size_t sender_limit = 4096;            // senders of all channels of one wrapper at once
  constexpr std::size_t user_share = 1024;              // of them, those that one user (as its socket vouches) may hold
  constexpr std::chrono::seconds introduction_time{3};  // a sender silent for longer is let go
  constexpr std::uint64_t frame_reply = 0;
  constexpr std::uint64_t frame_pull = 1;
  constexpr unsigned char introduction_byte = 'Q';  // what a sender sends first, then its key; a probe sends nothing
  constexpr int backoff_ms = 100;                   // while the process is out of descriptors
  constexpr std::size_t grant_limit = 256;          // handshakes whose channel is still to be opened

  // What binds a private channel to the peer of its handshake: a random secret that one
  // connection carried once, from one side to the other, and that no third process learns.
  // A pid would not do: it reads 0 across PID namespaces and comes back with another process.
  using Key = std::array<unsigned char, 16>;

  bool random_key(Key& key) noexcept {
    std::size_t have = 0;
    while (have < key.size()) {
      ssize_t const got = ::getrandom(key.data() + have, key.size() - have, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      have += static_cast<std::size_t>(got);
    }
    return true;
  }

  // A name that a handshake carries: the text before the first NUL of a short message.
  std::string carried_name(void const* data, std::size_t size) {
    if (data == nullptr || size == 0 || size > head_limit) return {};
    auto const* text = static_cast<char const*>(data);
    return std::string{text, strnlen(text, size)};
  }

  // One sender's stream as it arrives: its introduction, then messages, each a length and a
  // head. The receiving thread alone uses it. It keeps no more than one head.
  class Incoming {
   public:
    enum class Outcome { more, whole, refused };

    // Where the next bytes go, at most as many as the stream's next part needs.
    std::pair<unsigned char*, std::size_t> space() {
      switch (m_stage) {
        case Stage::introduction:
          return {m_introduction.data() + m_have, m_introduction.size() - m_have};
        case Stage::length:
          return {m_length_bytes + m_have, sizeof m_length_bytes - m_have};
        case Stage::head:
        case Stage::whole:
          break;
      }
      return {m_head.data() + m_have, m_head.size() - m_have};
    }

    // Takes the `count` bytes that arrived in space().
    Outcome arrived(std::size_t count) {
      m_have += count;
      switch (m_stage) {
        case Stage::introduction:
          if (m_introduction[0] != introduction_byte) return Outcome::refused;
          if (m_have < m_introduction.size()) return Outcome::more;
          start_length();
          return Outcome::more;
        case Stage::length:
          if (m_have < sizeof m_length_bytes) return Outcome::more;
          std::memcpy(&m_length, m_length_bytes, sizeof m_length);
          if (m_length > message_limit) return Outcome::refused;
          m_have = 0;
          m_head.resize(std::min(m_length, head_limit));
          m_stage = m_head.empty() ? Stage::whole : Stage::head;
          return m_head.empty() ? Outcome::whole : Outcome::more;
        case Stage::head:
        case Stage::whole:
          break;
      }
      if (m_have < m_head.size()) return Outcome::more;
      m_stage = Stage::whole;
      return Outcome::whole;
    }

    bool introduced() const noexcept { return m_stage != Stage::introduction; }
    // The key that the sender introduced itself with.
    Key key() const noexcept {
      Key key{};
      std::memcpy(key.data(), m_introduction.data() + 1, key.size());
      return key;
    }
    bool whole() const noexcept { return m_stage == Stage::whole; }
    std::uint64_t length() const noexcept { return m_length; }

    // The head of the message that arrived; the stream goes on with the next one.
    std::vector<unsigned char> take() {
      std::vector<unsigned char> head = std::move(m_head);
      m_head = {};
      start_length();
      return head;
    }

   private:
    enum class Stage { introduction, length, head, whole };

    void start_length() noexcept {
      m_stage = Stage::length;
      m_have = 0;
    }

    Stage m_stage{Stage::introduction};
    std::array<unsigned char, 1 + sizeof(Key)> m_introduction{};
    unsigned char m_length_bytes[8] = {};
    std::uint64_t m_length{0};
    std::uint64_t m_have{0};
    std::vector<unsigned char> m_head;
  };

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

  std::uint64_t fnv1a(std::string const& text) noexcept {
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : text)
      hash = (hash ^ c) * 1099511628211ULL;
    return hash;
  }

  // Waits until `fd` is ready for `events` or `closing` is written; false for the latter or
  // a failed poll.
  bool wait_for(int fd, short events, int closing) {
    pollfd fds[2] = {{fd, events, 0}, {closing, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) >= 0) return fds[1].revents == 0;
      if (errno != EINTR) return false;
    }
  }

  class Socket_os_wrapper final : public Qnx_os_wrapper, public std::enable_shared_from_this<Socket_os_wrapper> {
   public:
    Socket_os_wrapper(std::string directory, std::size_t receive_buffer_size)
        : m_directory{std::move(directory)}, m_receive_buffer_size{receive_buffer_size} {}

    std::size_t get_receive_buffer_size() const override { return m_receive_buffer_size; }

    Result<RX_channel> create_rx_channel(std::string const& name) override {
      try {
        return attach(name);
      } catch (std::bad_alloc const&) {
        return failure<RX_channel>(Error::out_of_memory);
      }
    }

    Result<TX_channel> create_tx_channel(std::string const& name) override {
      try {
        return open(name);
      } catch (std::bad_alloc const&) {
        return failure<TX_channel>(Error::out_of_memory);
      }
    }

    std::unique_ptr<Iovs> create_iovs(common::Buffer const& buffer) const override {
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

    void release_connection(std::int32_t) override {}  // a sender is released when its socket closes

    Result<void> send(std::int32_t channel_id, void const* message, std::size_t size, void* reply,
                      std::size_t reply_size) override {
      try {
        std::vector<iovec> const vectors{iovec{const_cast<void*>(message), size}};  // NOLINT: sendmsg only reads it
        return transfer(channel_id, vectors, size, carried_name(message, size), reply, reply_size);
      } catch (std::bad_alloc const&) {
        return failure<void>(Error::out_of_memory);
      }
    }

    Result<void> send(std::int32_t channel_id, Iovs const& message, void* reply, std::size_t reply_size) override {
      try {
        auto const& list = static_cast<Vectors const&>(message);
        return transfer(channel_id, list.vectors, list.total, {}, reply, reply_size);
      } catch (std::bad_alloc const&) {
        return failure<void>(Error::out_of_memory);
      }
    }

    Result<Received> receive(std::int32_t channel_id, void* buffer, std::size_t size,
                             common::POSIX_credentials& credentials) override {
      std::shared_ptr<Receive_channel> const channel = find(m_receive_channels, channel_id);
      if (!channel) return failure<Received>(Error::channel_closed);
      try {
        return receive_on(channel, buffer, size, credentials);
      } catch (std::bad_alloc const&) {
        return failure<Received>(Error::busy);  // this receive only: the next one tries again
      }
    }

    Result<std::size_t> read(std::int32_t receive_id, void* buffer, std::size_t size, std::size_t offset) override {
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

    Result<void> reply(std::int32_t receive_id, std::int64_t status, void const* data, std::size_t size) override {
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

    void close_tx_channel(std::int32_t channel_id) override {
      std::shared_ptr<Send_channel> channel;
      {
        std::lock_guard<std::mutex> lock{m_mutex};
        auto const entry = m_send_channels.find(channel_id);
        if (entry == m_send_channels.end()) return;
        channel = std::move(entry->second);
        m_send_channels.erase(entry);
      }
      channel->closed.store(true);
      ::shutdown(channel->socket.get(), SHUT_RDWR);  // wakes a send waiting for its reply
    }

    void close_rx_channel(Name_attach& attach_point) override {
      std::shared_ptr<Receive_channel> const channel = static_cast<Attach_point&>(attach_point).channel();
      std::vector<std::shared_ptr<Sender>> released;  // their descriptors close on the way out
      {
        std::lock_guard<std::mutex> senders_lock{channel->mutex};
        if (channel->closed.exchange(true)) return;
        common::socket_file::remove_if_placed(channel->path, channel->placed);
        released.swap(channel->senders);
        for (auto const& sender : released)
          ::shutdown(sender->socket.get(), SHUT_RDWR);
        std::lock_guard<std::mutex> lock{m_mutex};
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
      std::uint64_t const one = 1;
      static_cast<void>(::write(channel->closing.get(), &one, sizeof one));  // ends a read that waits
      channel->wake_up();
    }

   private:
    Result<RX_channel> attach(std::string const& name) {
      auto channel = std::make_shared<Receive_channel>();
      channel->name = name;
      channel->path = path_of(name);
      sockaddr_un address{};
      if (!fill(address, channel->path)) return failure<RX_channel>(Error::bad_address);  // the folder is too long
      channel->wake = Descriptor{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
      channel->closing = Descriptor{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
      channel->listener = Descriptor{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
      if (!channel->wake || !channel->closing || !channel->listener) return failure<RX_channel>(from_errno(errno));
      // Whoever may enter the folder may connect, whatever the process's umask. The file takes
      // its mode before its name, and replaces only a left-over that nobody listens on.
      common::socket_file::Setup setup;
      setup.mode = 0666;
      setup.backlog = SOMAXCONN;
      setup.replace_stale = true;
      if (::fchmod(channel->listener.get(), 0666) != 0) return failure<RX_channel>(from_errno(errno));
      if (int const error =
              common::socket_file::place(channel->listener.get(), channel->path, setup, channel->placed)) {
        return failure<RX_channel>(from_errno(error));
      }
      try {
        auto point = std::make_unique<Attach_point>(channel);
        std::lock_guard<std::mutex> lock{m_mutex};
        channel->id = next_id();
        m_receive_channels[channel->id] = channel;
        return RX_channel{shared_from_this(), std::move(point)};
      } catch (std::bad_alloc const&) {
        common::socket_file::remove_if_placed(channel->path, channel->placed);
        throw;
      }
    }

    Result<TX_channel> open(std::string const& name) {
      auto channel = std::make_shared<Send_channel>();
      sockaddr_un address{};
      // The one error that the initiator reads as a bad address.
      if (!fill(address, path_of(name))) return failure<TX_channel>(Error::name_not_permitted);
      // The connect does not wait: a receiver whose queue of new senders is full (one that
      // never takes them) fails it with try_again instead of stopping the caller.
      channel->socket = Descriptor{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
      if (!channel->socket) return failure<TX_channel>(from_errno(errno));
      int result = 0;
      do {
        result = ::connect(channel->socket.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address);
      } while (result != 0 && errno == EINTR);
      if (result != 0) return failure<TX_channel>(from_errno(errno));
      if (!granted(name, channel->key) && !random_key(channel->key)) return failure<TX_channel>(from_errno(errno));
      int const flags = ::fcntl(channel->socket.get(), F_GETFL);
      if (flags < 0 || ::fcntl(channel->socket.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return failure<TX_channel>(from_errno(errno));
      }
      std::array<unsigned char, 1 + sizeof(Key)> introduction{introduction_byte};
      std::memcpy(introduction.data() + 1, channel->key.data(), sizeof(Key));
      iovec whole{introduction.data(), introduction.size()};
      if (!write_all(channel->socket.get(), &whole, 1)) {
        return failure<TX_channel>(from_errno(errno == 0 ? EPIPE : errno));
      }
      std::int32_t id = 0;
      {
        std::lock_guard<std::mutex> lock{m_mutex};
        id = next_id();
        channel->id = id;
        m_send_channels[id] = std::move(channel);
      }
      return TX_channel{shared_from_this(), id};
    }

    Result<Received> receive_on(std::shared_ptr<Receive_channel> const& channel, void* buffer, std::size_t size,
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

    std::string path_of(std::string const& name) const {
      std::string readable;
      for (char c : name.substr(0, 32))
        readable += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
      char hash[17] = {};
      std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(name)));
      return m_directory + "/" + readable + "-" + hash;
    }

    static bool fill(sockaddr_un& address, std::string const& path) {
      address.sun_family = AF_UNIX;
      if (path.size() >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      return true;
    }

    enum class Arrival { more, whole, too_long, stranger, ended };

    // Reads what `sender` has sent, until its head is whole or nothing more is there. Memory
    // that cannot be had costs this sender only.
    static Arrival take_bytes(Sender& sender) {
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

    // The sender whose message became whole first.
    static std::shared_ptr<Sender> first_whole(std::vector<std::shared_ptr<Sender>> const& senders) {
      std::shared_ptr<Sender> first;
      for (auto const& sender : senders) {
        if (sender->incoming.whole() && (!first || sender->whole_since < first->whole_since)) first = sender;
      }
      return first;
    }

    // Hands on `sender`'s message and keeps its head for reading until the reply; a channel
    // closed meanwhile keeps nothing.
    Result<Received> deliver(Receive_channel& channel, std::shared_ptr<Sender> const& sender, void* buffer,
                             std::size_t size, common::POSIX_credentials& credentials) {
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

    // Asks `sender` for the part [offset, offset + count) of its pending message and reads it
    // into `into`; waits on this sender only, until the channel closes.
    static Result<void> pull(Sender& sender, std::uint64_t offset, std::uint64_t count, unsigned char* into) {
      std::shared_ptr<Receive_channel> const channel = sender.channel.lock();
      if (!channel) return failure<void>(Error::channel_closed);
      int const closing = channel->closing.get();
      std::lock_guard<std::mutex> reading{sender.read_mutex};
      {
        std::lock_guard<std::mutex> lock{sender.out_mutex};
        std::uint64_t const frame[3] = {frame_pull, offset, count};
        auto const* bytes = reinterpret_cast<unsigned char const*>(frame);
        sender.outgoing.insert(sender.outgoing.end(), bytes, bytes + sizeof frame);
        for (;;) {
          if (!write_some(sender)) return failure<void>(Error::peer_gone);
          if (sender.outgoing.empty()) break;
          if (!wait_for(sender.socket.get(), POLLOUT, closing)) return failure<void>(Error::channel_closed);
        }
      }
      while (count > 0) {
        ssize_t const got = ::recv(sender.socket.get(), into, count, MSG_DONTWAIT);
        if (got > 0) {
          into += got;
          count -= static_cast<std::uint64_t>(got);
          continue;
        }
        if (got == 0) return failure<void>(Error::peer_gone);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return failure<void>(from_errno(errno));
        if (!wait_for(sender.socket.get(), POLLIN, closing)) return failure<void>(Error::channel_closed);
      }
      return {};
    }

    // Writes what the socket takes now and keeps the rest for the receiving thread to write;
    // false (errno set) when the sender is gone.
    static bool send_or_keep(Sender& sender, std::vector<unsigned char> const& bytes) {
      std::lock_guard<std::mutex> lock{sender.out_mutex};
      sender.outgoing.insert(sender.outgoing.end(), bytes.begin(), bytes.end());
      return write_some(sender);
    }

    static void flush(Sender& sender) {
      std::lock_guard<std::mutex> lock{sender.out_mutex};
      if (!write_some(sender)) sender.outgoing.clear();  // its reading side will see the end
    }

    static bool has_outgoing(Sender& sender) {
      std::lock_guard<std::mutex> lock{sender.out_mutex};
      return !sender.outgoing.empty();
    }

    // The caller holds the sender's out_mutex.
    static bool write_some(Sender& sender) {
      while (!sender.outgoing.empty()) {
        ssize_t const written =
            ::send(sender.socket.get(), sender.outgoing.data(), sender.outgoing.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        sender.outgoing.erase(sender.outgoing.begin(), sender.outgoing.begin() + written);
      }
      return true;
    }

    // The caller holds m_mutex.
    std::int32_t next_id() noexcept {
      return m_ids.draw([this](std::int32_t id) {
        return m_receive_channels.count(id) != 0 || m_send_channels.count(id) != 0 || m_live_senders.count(id) != 0;
      });
    }

    template <class Map>
    typename Map::mapped_type find(Map const& map, std::int32_t id) {
      std::lock_guard<std::mutex> lock{m_mutex};
      auto const entry = map.find(id);
      return entry == map.end() ? nullptr : entry->second;
    }

    // Makes the channel of ours that `name` names the private channel of `peer`, unless it
    // is one already.
    bool bind(std::string const& name, Key const& peer) {
      if (name.empty()) return false;
      bool bound = false;
      std::lock_guard<std::mutex> lock{m_mutex};
      for (auto const& [id, channel] : m_receive_channels) {
        if (channel->name != name || channel->peer) continue;
        channel->peer = peer;
        bound = true;
      }
      return bound;
    }

    // Keeps `key` for the next opening of `name`; the fewest that a handshake needs are kept.
    void grant(std::string const& name, Key const& key) {
      if (name.empty()) return;
      std::lock_guard<std::mutex> lock{m_mutex};
      if (m_grants.size() >= grant_limit && m_grants.count(name) == 0) m_grants.erase(m_grants.begin());
      m_grants[name] = key;
    }

    bool granted(std::string const& name, Key& key) {
      std::lock_guard<std::mutex> lock{m_mutex};
      auto const entry = m_grants.find(name);
      if (entry == m_grants.end()) return false;
      key = entry->second;
      m_grants.erase(entry);
      return true;
    }

    // A channel that is someone's private one takes only that process's messages.
    bool admitted(Receive_channel const& channel, Sender const& sender) {
      std::lock_guard<std::mutex> lock{m_mutex};
      return !channel.peer || *channel.peer == sender.incoming.key();
    }

    static void add_pulse(Receive_channel& channel, std::int32_t id) {
      std::lock_guard<std::mutex> lock{channel.mutex};
      channel.pulses.push_back(id);
    }

    static std::optional<std::int32_t> next_pulse(Receive_channel& channel) {
      std::lock_guard<std::mutex> lock{channel.mutex};
      if (channel.pulses.empty()) return std::nullopt;
      std::int32_t const id = channel.pulses.front();
      channel.pulses.erase(channel.pulses.begin());
      return id;
    }

    std::vector<std::shared_ptr<Sender>> idle_senders(Receive_channel& channel) {
      std::lock_guard<std::mutex> senders_lock{channel.mutex};
      std::lock_guard<std::mutex> lock{m_mutex};
      std::vector<std::shared_ptr<Sender>> idle;
      for (auto const& sender : channel.senders) {
        if (m_pending.count(sender->id) == 0) idle.push_back(sender);
      }
      return idle;
    }

    // True when bytes, or the end, wait on `fd`.
    static bool waiting(int fd) noexcept {
      char byte = 0;
      ssize_t got = 0;
      do {
        got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      } while (got < 0 && errno == EINTR);
      return got >= 0;
    }

    // Lets go of the senders in `idle` that have not introduced themselves in their time, and
    // takes them out of it; gives the milliseconds until the next one's time is up, -1 for none.
    int let_silent_go(Receive_channel& channel, std::vector<std::shared_ptr<Sender>>& idle) {
      auto const now = std::chrono::steady_clock::now();
      std::optional<std::chrono::steady_clock::duration> next;
      for (auto sender = idle.begin(); sender != idle.end();) {
        if ((*sender)->incoming.introduced()) {
          ++sender;
          continue;
        }
        auto const left = (*sender)->accepted_at + introduction_time - now;
        // What arrived while nobody received is read first: a receiver that was away for a
        // while lets go only of senders that really said nothing.
        if (left <= std::chrono::steady_clock::duration::zero() && waiting((*sender)->socket.get())) {
          ++sender;
          continue;
        }
        if (left <= std::chrono::steady_clock::duration::zero()) {
          drop_sender(channel, *sender);
          sender = idle.erase(sender);
          continue;
        }
        if (!next || left < *next) next = left;
        ++sender;
      }
      if (!next) return -1;
      return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*next).count());
    }

    // False when the process is out of descriptors or memory, so that the listener waits a
    // while instead of being asked again at once.
    bool accept_sender(std::shared_ptr<Receive_channel> const& channel) {
      Descriptor socket{::accept4(channel->listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)};
      if (!socket) return errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM;
      try {
        auto sender = std::make_shared<Sender>();
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return true;
        sender->socket = std::move(socket);
        sender->credentials = common::POSIX_credentials{peer.uid, peer.gid};
        sender->accepted_at = std::chrono::steady_clock::now();
        sender->channel = channel;
        std::lock_guard<std::mutex> senders_lock{channel->mutex};
        if (channel->closed.load()) return true;
        std::lock_guard<std::mutex> lock{m_mutex};
        // Past either limit it is closed at once: no one user takes every sender's place.
        auto const held = m_user_senders.find(peer.uid);
        if (m_live_senders.size() >= sender_limit || (held != m_user_senders.end() && held->second >= user_share)) {
          return true;
        }
        sender->id = next_id();
        std::size_t& count = m_user_senders[peer.uid];
        try {
          m_live_senders.insert(sender->id);
          channel->senders.push_back(sender);
        } catch (std::bad_alloc const&) {
          m_live_senders.erase(sender->id);
          if (count == 0) m_user_senders.erase(peer.uid);
          throw;
        }
        ++count;
      } catch (std::bad_alloc const&) {
        return false;
      }
      return true;
    }

    // A sender that closing its channel released already is not counted off twice.
    void drop_sender(Receive_channel& channel, std::shared_ptr<Sender> const& sender) {
      std::lock_guard<std::mutex> senders_lock{channel.mutex};
      auto const entry = std::find(channel.senders.begin(), channel.senders.end(), sender);
      if (entry == channel.senders.end()) return;
      channel.senders.erase(entry);
      std::lock_guard<std::mutex> lock{m_mutex};
      forget(*sender);
    }

    // The caller holds m_mutex.
    void forget(Sender const& sender) noexcept {
      m_live_senders.erase(sender.id);
      auto const held = m_user_senders.find(sender.credentials.user_id);
      if (held != m_user_senders.end() && --held->second == 0) m_user_senders.erase(held);
    }

    // Sends the length and head of a message, gives the receiver the parts it pulls, and
    // takes its reply. A message that names one of our channels, as a handshake request
    // does, makes that channel the private channel of the receiving process.
    Result<void> transfer(std::int32_t channel_id, std::vector<iovec> const& message, std::uint64_t total,
                          std::string const& named, void* reply, std::size_t reply_size) {
      if (total > message_limit) return failure<void>(Error::message_too_big);
      std::shared_ptr<Send_channel> const channel = find(m_send_channels, channel_id);
      if (!channel) return failure<void>(Error::bad_channel_id);
      bind(named, channel->key);
      std::lock_guard<std::mutex> lock{channel->send_mutex};
      int const fd = channel->socket.get();
      auto const gone = [&channel] {
        return failure<void>(channel->closed.load() || errno == 0 ? Error::peer_gone : from_errno(errno));
      };
      // A receiver out of step (one that answered what was never asked, or asked for what
      // was never sent) is left for good: no later message takes its bytes for an answer.
      auto const out_of_step = [fd] {
        ::shutdown(fd, SHUT_RDWR);
        return failure<void>(Error::io_error);
      };
      char early = 0;
      if (::recv(fd, &early, 1, MSG_PEEK | MSG_DONTWAIT) > 0) return out_of_step();
      std::vector<iovec> vectors = slice(message, 0, std::min(total, head_limit));
      vectors.insert(vectors.begin(), iovec{&total, sizeof total});
      if (!write_all(fd, vectors.data(), vectors.size())) return gone();
      std::uint64_t frame[3] = {};  // kind, then offset and count, or status and length
      for (;;) {
        if (!read_all(fd, frame, sizeof frame)) return gone();
        if (frame[0] == frame_reply) break;
        if (frame[0] != frame_pull || frame[1] > total || frame[2] > total - frame[1]) return out_of_step();
        std::vector<iovec> part = slice(message, frame[1], frame[2]);
        if (!write_all(fd, part.data(), part.size())) return gone();
      }
      std::size_t const kept = std::min<std::uint64_t>(frame[2], reply_size);
      if ((kept > 0 && !read_all(fd, reply, kept)) || !discard(fd, frame[2] - kept)) {
        return failure<void>(Error::peer_gone);
      }
      // The channel that an accepting answer names takes this connection's key.
      if (!named.empty() && frame[1] == 0) grant(carried_name(reply, kept), channel->key);
      return {};
    }

    std::string const m_directory;
    std::size_t const m_receive_buffer_size;
    std::mutex m_mutex;
    Channel_ids m_ids;
    std::map<std::int32_t, std::shared_ptr<Receive_channel>> m_receive_channels;
    std::map<std::int32_t, std::shared_ptr<Send_channel>> m_send_channels;
    std::map<std::int32_t, std::shared_ptr<Sender>> m_pending;
    std::map<std::string, Key> m_grants;  // keys for channels that a handshake named, until opened
    std::set<std::int32_t> m_live_senders;
    std::map<std::uint32_t, std::size_t> m_user_senders;  // how many of the live senders each user holds
  };
  }  // namespace

  std::shared_ptr<Qnx_os_wrapper> make_qnx_os_wrapper(std::string channel_directory, std::size_t receive_buffer_size) {
    return std::make_shared<Socket_os_wrapper>(std::move(channel_directory), receive_buffer_size);
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
