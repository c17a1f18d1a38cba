// The table of senders and its limits: how many senders a wrapper holds, the share of one
// user, the places kept for users who hold few, and the time a sender has to introduce itself.
// Part of qnx_os.cpp, which alone includes it: what it holds keeps internal linkage.
#pragma once

#include <sys/resource.h>

#include "socket_os_wrapper.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  constexpr std::size_t sender_limit = 4096;            // senders of all channels of one wrapper at once, at most
  constexpr std::size_t least_capacity = 16;            // however few descriptors the process may open
  constexpr std::chrono::seconds introduction_time{3};  // a sender silent for longer is let go

  // How many senders a wrapper takes on, and how they are shared out among users (as each
  // socket vouches for its user). Senders take at most half of the descriptors that the
  // process may open, so that no sender can run the process out of them: a server with the
  // common limit of 1024 descriptors holds 512 senders. One user holds at most a quarter of
  // them, and the last quarter is kept for users who hold fewer than a sixty-fourth: three
  // users fill the rest, and filling the last quarter as well takes sixteen more.
  struct Sender_places {
    std::size_t capacity;
    std::size_t share;  // of one user
    std::size_t kept;   // the last places, for users who hold few
    std::size_t few;    // what a user holds who may take one of them

    static Sender_places of_this_process() noexcept {
      rlimit limit{};
      std::size_t capacity = sender_limit;
      if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        capacity = std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 2), least_capacity, sender_limit);
      }
      return {capacity, capacity / 4, capacity / 4, std::max<std::size_t>(capacity / 64, 1)};
    }

    // Whether a user who holds `held` of the `taken` places gets one more.
    bool admit(std::size_t taken, std::size_t held) const noexcept {
      if (taken >= capacity || held >= share) return false;
      return taken < capacity - kept || held < few;
    }
  };

  void Socket_os_wrapper::add_pulse(Receive_channel& channel, std::int32_t id) {
    std::lock_guard<std::mutex> lock{channel.mutex};
    channel.pulses.push_back(id);
  }

  std::optional<std::int32_t> Socket_os_wrapper::next_pulse(Receive_channel& channel) {
    std::lock_guard<std::mutex> lock{channel.mutex};
    if (channel.pulses.empty()) return std::nullopt;
    std::int32_t const id = channel.pulses.front();
    channel.pulses.erase(channel.pulses.begin());
    return id;
  }

  std::vector<std::shared_ptr<Sender>> Socket_os_wrapper::idle_senders(Receive_channel& channel) {
    std::lock_guard<std::mutex> senders_lock{channel.mutex};
    std::lock_guard<std::mutex> lock{m_mutex};
    std::vector<std::shared_ptr<Sender>> idle;
    for (auto const& sender : channel.senders) {
      if (m_pending.count(sender->id) == 0) idle.push_back(sender);
    }
    return idle;
  }

  bool Socket_os_wrapper::waiting(int fd) noexcept {
    char byte = 0;
    ssize_t got = 0;
    do {
      got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    return got >= 0;
  }

  int Socket_os_wrapper::let_silent_go(Receive_channel& channel, std::vector<std::shared_ptr<Sender>>& idle) {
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

  bool Socket_os_wrapper::accept_sender(std::shared_ptr<Receive_channel> const& channel) {
    Descriptor socket =
        above_standard(::accept4(channel->listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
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
      auto const places = Sender_places::of_this_process();
      std::lock_guard<std::mutex> senders_lock{channel->mutex};
      if (channel->closed.load()) return true;
      std::lock_guard<std::mutex> lock{m_mutex};
      // A sender that gets no place is closed at once: no user, nor a few of them, takes
      // every sender's place, nor runs the process out of descriptors.
      auto const held = m_user_senders.find(peer.uid);
      if (!places.admit(m_live_senders.size(), held == m_user_senders.end() ? 0 : held->second)) {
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

  void Socket_os_wrapper::drop_sender(Receive_channel& channel, std::shared_ptr<Sender> const& sender) {
    std::lock_guard<std::mutex> senders_lock{channel.mutex};
    auto const entry = std::find(channel.senders.begin(), channel.senders.end(), sender);
    if (entry == channel.senders.end()) return;
    channel.senders.erase(entry);
    std::lock_guard<std::mutex> lock{m_mutex};
    forget(*sender);
  }

  void Socket_os_wrapper::forget(Sender const& sender) noexcept {
    m_live_senders.erase(sender.id);
    auto const held = m_user_senders.find(sender.credentials.user_id);
    if (held != m_user_senders.end() && --held->second == 0) m_user_senders.erase(held);
  }

  }  // namespace
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
