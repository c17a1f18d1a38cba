// Named channels over Unix-domain stream sockets. A receive channel is a listening socket;
// each connection to it is one sender, which begins with one introduction byte. A message is
// its 8-byte length and its bytes; a reply is an 8-byte status, an 8-byte length and its
// bytes. A sender sends one message at a time and waits for its reply.
//
// The receiver never waits on one sender: its sockets do not block, each sender's message
// grows as its bytes arrive, and only a whole one is handed on, kept for reading until the
// reply. What a sender announces is checked against the limit before anything is kept.

#include "tovo/kiv/ipc/qnxmp/qnx_os.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "tovo/core/detail/unique_fd.h"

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

  constexpr std::uint64_t message_limit = std::uint64_t{16} << 20U;
  constexpr unsigned char introduction_byte = 'Q';  // what a sender sends first; a probe sends nothing
  constexpr std::size_t read_step = 64U << 10U;

  // One sender's stream as it arrives: its introduction, then messages. The receiving thread
  // alone uses it. Memory grows with the bytes that came, never with the length announced.
  class Incoming {
   public:
    enum class Outcome { more, whole, refused };

    // Where the next bytes go, at most as many as the stream's next part needs.
    std::pair<unsigned char*, std::size_t> space() {
      switch (m_stage) {
        case Stage::introduction:
          return {&m_introduction, 1};
        case Stage::length:
          return {m_length_bytes + m_have, sizeof m_length_bytes - m_have};
        case Stage::body:
        case Stage::whole:
          break;
      }
      std::size_t const step = std::min<std::uint64_t>(m_length - m_have, read_step);
      m_body.resize(m_have + step);
      return {m_body.data() + m_have, step};
    }

    // Takes the `count` bytes that arrived in space().
    Outcome arrived(std::size_t count) {
      m_have += count;
      switch (m_stage) {
        case Stage::introduction:
          if (m_introduction != introduction_byte) return Outcome::refused;
          start_length();
          return Outcome::more;
        case Stage::length:
          if (m_have < sizeof m_length_bytes) return Outcome::more;
          std::memcpy(&m_length, m_length_bytes, sizeof m_length);
          if (m_length > message_limit) return Outcome::refused;
          m_have = 0;
          m_stage = m_length == 0 ? Stage::whole : Stage::body;
          return m_length == 0 ? Outcome::whole : Outcome::more;
        case Stage::body:
        case Stage::whole:
          break;
      }
      m_body.resize(m_have);
      if (m_have < m_length) return Outcome::more;
      m_stage = Stage::whole;
      return Outcome::whole;
    }

    bool introduced() const noexcept { return m_stage != Stage::introduction; }
    bool whole() const noexcept { return m_stage == Stage::whole; }

    // The whole message; the stream goes on with the next one.
    std::vector<unsigned char> take() {
      std::vector<unsigned char> message = std::move(m_body);
      m_body = {};
      start_length();
      return message;
    }

   private:
    enum class Stage { introduction, length, body, whole };

    void start_length() noexcept {
      m_stage = Stage::length;
      m_have = 0;
      m_length = 0;
    }

    Stage m_stage{Stage::introduction};
    unsigned char m_introduction{0};
    unsigned char m_length_bytes[8] = {};
    std::uint64_t m_length{0};
    std::uint64_t m_have{0};
    std::vector<unsigned char> m_body;
  };

  struct Receive_channel;

  // One sender connected to a receive channel.
  struct Sender {
    Descriptor socket;  // does not block
    std::int32_t id{0};
    common::POSIX_credentials credentials;
    std::weak_ptr<Receive_channel> channel;
    Incoming incoming;                    // the receiving thread's
    std::uint64_t whole_since{0};         // when `incoming` became whole, for turns in arrival order
    std::vector<unsigned char> message;   // guarded by the wrapper's mutex while pending
    std::mutex out_mutex;                 // guards outgoing
    std::vector<unsigned char> outgoing;  // reply bytes the socket did not take yet
  };

  struct Receive_channel {
    std::int32_t id{0};
    std::string path;
    Descriptor listener;
    Descriptor wake;                  // an eventfd: closing the channel or a reply wakes the receiver
    std::atomic<bool> closed{false};  // set with `mutex` held
    std::mutex mutex;                 // guards senders; taken before the wrapper's mutex
    std::vector<std::shared_ptr<Sender>> senders;
    std::uint64_t wholes{0};  // the receiving thread's count of messages become whole

    void wake_up() const noexcept {
      std::uint64_t const one = 1;
      static_cast<void>(::write(wake.get(), &one, sizeof one));
    }
  };

  struct Send_channel {
    std::int32_t id{0};
    Descriptor socket;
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

  class Socket_os_wrapper final : public Qnx_os_wrapper, public std::enable_shared_from_this<Socket_os_wrapper> {
   public:
    Socket_os_wrapper(std::string directory, std::size_t receive_buffer_size)
        : m_directory{std::move(directory)}, m_receive_buffer_size{receive_buffer_size} {}

    std::size_t get_receive_buffer_size() const override { return m_receive_buffer_size; }

    Result<RX_channel> create_rx_channel(std::string const& name) override {
      auto channel = std::make_shared<Receive_channel>();
      channel->path = path_of(name);
      sockaddr_un address{};
      if (!fill(address, channel->path)) return failure<RX_channel>(Error::bad_address);  // the folder is too long
      channel->listener = Descriptor{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
      if (!channel->listener) return failure<RX_channel>(from_errno(errno));
      if (!bind_replacing_stale(channel->listener.get(), address)) return failure<RX_channel>(from_errno(errno));
      // Whoever may enter the folder may connect, whatever the process's umask.
      if (::chmod(channel->path.c_str(), 0666) != 0 || ::listen(channel->listener.get(), SOMAXCONN) != 0) {
        Error const error = from_errno(errno);
        ::unlink(channel->path.c_str());
        return failure<RX_channel>(error);
      }
      channel->wake = Descriptor{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
      if (!channel->wake) {
        Error const error = from_errno(errno);
        ::unlink(channel->path.c_str());
        return failure<RX_channel>(error);
      }
      {
        std::lock_guard<std::mutex> lock{m_mutex};
        channel->id = next_id();
        m_receive_channels[channel->id] = channel;
      }
      return RX_channel{shared_from_this(), std::make_unique<Attach_point>(std::move(channel))};
    }

    Result<TX_channel> create_tx_channel(std::string const& name) override {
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
      int const flags = ::fcntl(channel->socket.get(), F_GETFL);
      if (flags < 0 || ::fcntl(channel->socket.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return failure<TX_channel>(from_errno(errno));
      }
      if (::send(channel->socket.get(), &introduction_byte, 1, MSG_NOSIGNAL) != 1) {
        return failure<TX_channel>(from_errno(errno));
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

    std::unique_ptr<Iovs> create_iovs(common::Buffer const& buffer) const override {
      auto vectors = std::make_unique<Vectors>();
      for (auto const& chunk : buffer.chunks()) {
        vectors->vectors.push_back(iovec{chunk.data(), static_cast<std::size_t>(chunk.size())});
      }
      if (vectors->vectors.empty()) vectors->vectors.push_back(iovec{nullptr, 0});
      vectors->total = buffer.size_bytes();
      return vectors;
    }

    void release_connection(std::int32_t) override {}  // a sender is released when its socket closes

    Result<void> send(std::int32_t channel_id, void const* message, std::size_t size, void* reply,
                      std::size_t reply_size) override {
      std::vector<iovec> vectors{iovec{const_cast<void*>(message), size}};  // NOLINT: sendmsg only reads it
      return transfer(channel_id, vectors, size, reply, reply_size);
    }

    Result<void> send(std::int32_t channel_id, Iovs const& message, void* reply, std::size_t reply_size) override {
      auto const& list = static_cast<Vectors const&>(message);
      std::vector<iovec> vectors = list.vectors;
      return transfer(channel_id, vectors, list.total, reply, reply_size);
    }

    Result<Received> receive(std::int32_t channel_id, void* buffer, std::size_t size,
                             common::POSIX_credentials& credentials) override {
      std::shared_ptr<Receive_channel> const channel = find(m_receive_channels, channel_id);
      if (!channel) return failure<Received>(Error::channel_closed);
      for (;;) {
        if (channel->closed.load()) return failure<Received>(Error::channel_closed);
        std::vector<std::shared_ptr<Sender>> const idle = idle_senders(*channel);
        if (auto const next = first_whole(idle)) return deliver(*channel, next, buffer, size, credentials);
        std::vector<pollfd> fds{{channel->wake.get(), POLLIN, 0}, {channel->listener.get(), POLLIN, 0}};
        for (auto const& sender : idle)
          fds.push_back({sender->socket.get(), static_cast<short>(POLLIN | (has_outgoing(*sender) ? POLLOUT : 0)), 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
          if (errno == EINTR) continue;
          return failure<Received>(from_errno(errno));
        }
        if (fds[0].revents != 0) {
          std::uint64_t count = 0;
          static_cast<void>(::read(channel->wake.get(), &count, sizeof count));
        }
        if (fds[1].revents != 0) accept_sender(channel);
        for (std::size_t i = 0; i < idle.size(); ++i) {
          short const events = fds[i + 2].revents;
          Sender& sender = *idle[i];
          if ((events & POLLOUT) != 0) flush(sender);
          if ((events & (POLLIN | POLLHUP | POLLERR)) == 0 || sender.incoming.whole()) continue;
          switch (take_bytes(sender)) {
            case Arrival::more:
              break;
            case Arrival::whole:
              sender.whole_since = ++channel->wholes;
              break;
            case Arrival::stranger:
              drop_sender(*channel, idle[i]);
              break;
            case Arrival::too_long:
              drop_sender(*channel, idle[i]);
              return failure<Received>(Error::message_too_big);
            case Arrival::ended:
              drop_sender(*channel, idle[i]);
              if (channel->closed.load()) return failure<Received>(Error::channel_closed);
              if (sender.incoming.introduced()) {
                return Received{std::unique_ptr<Pulse>{std::make_unique<Disconnect_pulse>(sender.id)}};
              }
              break;
          }
        }
      }
    }

    Result<std::size_t> read(std::int32_t receive_id, void* buffer, std::size_t size, std::size_t offset) override {
      std::lock_guard<std::mutex> lock{m_mutex};
      auto const entry = m_pending.find(receive_id);
      if (entry == m_pending.end()) return failure<std::size_t>(Error::bad_receive_id);
      std::vector<unsigned char> const& message = entry->second->message;
      if (offset >= message.size()) return std::size_t{0};
      std::size_t const count = std::min(size, message.size() - offset);
      if (count > 0) std::memcpy(buffer, message.data() + offset, count);
      return count;
    }

    Result<void> reply(std::int32_t receive_id, std::int64_t status, void const* data, std::size_t size) override {
      std::shared_ptr<Sender> sender;
      {
        std::lock_guard<std::mutex> lock{m_mutex};
        auto const entry = m_pending.find(receive_id);
        if (entry == m_pending.end()) return failure<void>(Error::bad_receive_id);
        sender = entry->second;
        m_pending.erase(entry);
        sender->message = {};
      }
      std::uint64_t const header[2] = {static_cast<std::uint64_t>(status), size};
      std::vector<unsigned char> bytes(sizeof header + size);
      std::memcpy(bytes.data(), header, sizeof header);
      if (size > 0) std::memcpy(bytes.data() + sizeof header, data, size);
      bool const sent = send_or_keep(*sender, std::move(bytes));
      int const error = errno;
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
        ::unlink(channel->path.c_str());
        released.swap(channel->senders);
        for (auto const& sender : released)
          ::shutdown(sender->socket.get(), SHUT_RDWR);
        std::lock_guard<std::mutex> lock{m_mutex};
        m_receive_channels.erase(channel->id);
        for (auto entry = m_pending.begin(); entry != m_pending.end();) {
          if (entry->second->channel.lock() == channel) {
            entry = m_pending.erase(entry);
          } else {
            ++entry;
          }
        }
      }
      channel->wake_up();
    }

   private:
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

    // A socket file that nobody listens on is left over from an ended process. The probe
    // sends nothing, so a live channel takes it for no sender at all, and it does not wait: a
    // file whose queue is full, or that answers in any way but a refusal, is in use.
    static bool bind_replacing_stale(int fd, sockaddr_un const& address) {
      auto const* generic = reinterpret_cast<sockaddr const*>(&address);
      if (::bind(fd, generic, sizeof address) == 0) return true;
      if (errno != EADDRINUSE) return false;
      Descriptor probe{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
      if (!probe) return false;
      int result = 0;
      do {
        result = ::connect(probe.get(), generic, sizeof address);
      } while (result != 0 && errno == EINTR);
      if (result == 0 || errno != ECONNREFUSED) {
        errno = EADDRINUSE;
        return false;
      }
      ::unlink(address.sun_path);
      return ::bind(fd, generic, sizeof address) == 0;
    }

    enum class Arrival { more, whole, too_long, stranger, ended };

    // Reads what `sender` has sent, until its message is whole or nothing more is there.
    static Arrival take_bytes(Sender& sender) {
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
    }

    // The sender whose message became whole first.
    static std::shared_ptr<Sender> first_whole(std::vector<std::shared_ptr<Sender>> const& senders) {
      std::shared_ptr<Sender> first;
      for (auto const& sender : senders) {
        if (sender->incoming.whole() && (!first || sender->whole_since < first->whole_since)) first = sender;
      }
      return first;
    }

    // Hands on `sender`'s whole message and keeps it for reading until the reply; a channel
    // closed meanwhile keeps nothing.
    Result<Received> deliver(Receive_channel& channel, std::shared_ptr<Sender> const& sender, void* buffer,
                             std::size_t size, common::POSIX_credentials& credentials) {
      std::vector<unsigned char> message = sender->incoming.take();
      std::size_t const length = message.size();
      std::size_t const count = std::min(size, length);
      if (buffer != nullptr && count > 0) std::memcpy(buffer, message.data(), count);
      {
        std::lock_guard<std::mutex> senders_lock{channel.mutex};
        if (channel.closed.load()) return failure<Received>(Error::channel_closed);
        std::lock_guard<std::mutex> lock{m_mutex};
        sender->message = std::move(message);
        m_pending[sender->id] = sender;
      }
      credentials = sender->credentials;
      return Received{Message{sender->id, length}};
    }

    // Writes what the socket takes now and keeps the rest for the receiving thread to write;
    // false (errno set) when the sender is gone.
    static bool send_or_keep(Sender& sender, std::vector<unsigned char> bytes) {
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

    std::int32_t next_id() noexcept { return m_next_id++; }

    template <class Map>
    typename Map::mapped_type find(Map const& map, std::int32_t id) {
      std::lock_guard<std::mutex> lock{m_mutex};
      auto const entry = map.find(id);
      return entry == map.end() ? nullptr : entry->second;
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

    void accept_sender(std::shared_ptr<Receive_channel> const& channel) {
      Descriptor socket{::accept4(channel->listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)};
      if (!socket) return;
      ucred peer{};
      socklen_t length = sizeof peer;
      if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return;
      auto sender = std::make_shared<Sender>();
      sender->socket = std::move(socket);
      sender->credentials = common::POSIX_credentials{peer.uid, peer.gid};
      sender->channel = channel;
      {
        std::lock_guard<std::mutex> lock{m_mutex};
        sender->id = next_id();
      }
      std::lock_guard<std::mutex> lock{channel->mutex};
      if (channel->closed.load()) return;
      channel->senders.push_back(std::move(sender));
    }

    void drop_sender(Receive_channel& channel, std::shared_ptr<Sender> const& sender) {
      std::lock_guard<std::mutex> lock{channel.mutex};
      channel.senders.erase(std::remove(channel.senders.begin(), channel.senders.end(), sender), channel.senders.end());
    }

    Result<void> transfer(std::int32_t channel_id, std::vector<iovec>& message, std::uint64_t total, void* reply,
                          std::size_t reply_size) {
      if (total > message_limit) return failure<void>(Error::message_too_big);
      std::shared_ptr<Send_channel> const channel = find(m_send_channels, channel_id);
      if (!channel) return failure<void>(Error::bad_channel_id);
      std::lock_guard<std::mutex> lock{channel->send_mutex};
      std::vector<iovec> vectors;
      vectors.reserve(message.size() + 1);
      vectors.push_back(iovec{&total, sizeof total});
      for (iovec const& v : message) {
        if (v.iov_len > 0) vectors.push_back(v);
      }
      int const fd = channel->socket.get();
      std::uint64_t header[2] = {};
      if (!write_all(fd, vectors.data(), vectors.size()) || !read_all(fd, header, sizeof header)) {
        return failure<void>(channel->closed.load() || errno == 0 ? Error::peer_gone : from_errno(errno));
      }
      std::size_t const kept = std::min<std::size_t>(header[1], reply_size);
      if ((kept > 0 && !read_all(fd, reply, kept)) || !discard(fd, header[1] - kept)) {
        return failure<void>(Error::peer_gone);
      }
      return {};
    }

    std::string const m_directory;
    std::size_t const m_receive_buffer_size;
    std::mutex m_mutex;
    std::int32_t m_next_id{1};
    std::map<std::int32_t, std::shared_ptr<Receive_channel>> m_receive_channels;
    std::map<std::int32_t, std::shared_ptr<Send_channel>> m_send_channels;
    std::map<std::int32_t, std::shared_ptr<Sender>> m_pending;
  };
  }  // namespace

  std::shared_ptr<Qnx_os_wrapper> make_qnx_os_wrapper(std::string channel_directory, std::size_t receive_buffer_size) {
    return std::make_shared<Socket_os_wrapper>(std::move(channel_directory), receive_buffer_size);
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
