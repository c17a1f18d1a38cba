// Channels and their binding to a peer: attaching a receive channel at its socket file,
// opening a send channel with its key, and the keys that make a channel one peer's own.
// Part of qnx_os.cpp, which alone includes it: what it holds keeps internal linkage.
#pragma once

#include "socket_os_wrapper.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  constexpr std::size_t grant_limit = 256;  // handshakes whose channel is still to be opened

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

  std::uint64_t fnv1a(std::string const& text) noexcept {
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : text)
      hash = (hash ^ c) * 1099511628211ULL;
    return hash;
  }

  Result<Socket_os_wrapper::RX_channel> Socket_os_wrapper::attach(std::string const& name) {
    auto channel = std::make_shared<Receive_channel>();
    channel->name = name;
    channel->path = path_of(name);
    sockaddr_un address{};
    if (!fill(address, channel->path)) return failure<RX_channel>(Error::bad_address);  // the folder is too long
    channel->wake = above_standard(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    channel->closing = above_standard(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    channel->listener = above_standard(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!channel->wake || !channel->closing || !channel->listener) return failure<RX_channel>(from_errno(errno));
    // Whoever may enter the folder may connect, whatever the process's umask. The file takes
    // its mode before its name, and replaces only a left-over that nobody listens on.
    common::socket_file::Setup setup;
    setup.mode = 0666;
    setup.backlog = SOMAXCONN;
    setup.replace_stale = true;
    if (::fchmod(channel->listener.get(), 0666) != 0) return failure<RX_channel>(from_errno(errno));
    if (int const error = common::socket_file::place(channel->listener.get(), channel->path, setup, channel->placed)) {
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

  Result<Socket_os_wrapper::TX_channel> Socket_os_wrapper::open(std::string const& name) {
    auto channel = std::make_shared<Send_channel>();
    sockaddr_un address{};
    // The one error that the initiator reads as a bad address.
    if (!fill(address, path_of(name))) return failure<TX_channel>(Error::name_not_permitted);
    // The connect does not wait: a receiver whose queue of new senders is full (one that
    // never takes them) fails it with try_again instead of stopping the caller.
    channel->socket = above_standard(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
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

  // The socket file of a name is the same in every process, whatever locale each has set:
  // letters and digits of ASCII are kept, any other byte becomes '_'.
  std::string Socket_os_wrapper::path_of(std::string const& name) const {
    auto const plain = [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    std::string readable;
    for (char c : name.substr(0, 32))
      readable += plain(c) ? c : '_';
    char hash[17] = {};
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(name)));
    return m_directory + "/" + readable + "-" + hash;
  }

  bool Socket_os_wrapper::fill(sockaddr_un& address, std::string const& path) {
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
  }

  std::int32_t Socket_os_wrapper::next_id() noexcept {
    return m_ids.draw([this](std::int32_t id) {
      return m_receive_channels.count(id) != 0 || m_send_channels.count(id) != 0 || m_live_senders.count(id) != 0;
    });
  }

  bool Socket_os_wrapper::bind(std::string const& name, Key const& peer) {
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

  void Socket_os_wrapper::grant(std::string const& name, Key const& key) {
    if (name.empty()) return;
    std::lock_guard<std::mutex> lock{m_mutex};
    if (m_grants.size() >= grant_limit && m_grants.count(name) == 0) m_grants.erase(m_grants.begin());
    m_grants[name] = key;
  }

  bool Socket_os_wrapper::granted(std::string const& name, Key& key) {
    std::lock_guard<std::mutex> lock{m_mutex};
    auto const entry = m_grants.find(name);
    if (entry == m_grants.end()) return false;
    key = entry->second;
    m_grants.erase(entry);
    return true;
  }

  bool Socket_os_wrapper::admitted(Receive_channel const& channel, Sender const& sender) {
    std::lock_guard<std::mutex> lock{m_mutex};
    return !channel.peer || *channel.peer == sender.incoming.key();
  }

  }  // namespace
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
