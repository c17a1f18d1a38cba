// The frames on the wire as the wrapper sends them: a message's length and head, the parts
// that the receiver pulls and its reply; and the receiving side's pulls and replies.
// Part of qnx_os.cpp, which alone includes it: what it holds keeps internal linkage.
#pragma once

#include "socket_os_wrapper.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  Result<void> Socket_os_wrapper::pull(Sender& sender, std::uint64_t offset, std::uint64_t count, unsigned char* into) {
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

  bool Socket_os_wrapper::send_or_keep(Sender& sender, std::vector<unsigned char> const& bytes) {
    std::lock_guard<std::mutex> lock{sender.out_mutex};
    sender.outgoing.insert(sender.outgoing.end(), bytes.begin(), bytes.end());
    return write_some(sender);
  }

  void Socket_os_wrapper::flush(Sender& sender) {
    std::lock_guard<std::mutex> lock{sender.out_mutex};
    if (!write_some(sender)) sender.outgoing.clear();  // its reading side will see the end
  }

  bool Socket_os_wrapper::has_outgoing(Sender& sender) {
    std::lock_guard<std::mutex> lock{sender.out_mutex};
    return !sender.outgoing.empty();
  }

  bool Socket_os_wrapper::write_some(Sender& sender) {
    while (!sender.outgoing.empty()) {
      ssize_t const written =
          ::send(sender.socket.get(), sender.outgoing.data(), sender.outgoing.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
      sender.outgoing.erase(sender.outgoing.begin(), sender.outgoing.begin() + written);
    }
    return true;
  }

  Result<void> Socket_os_wrapper::transfer(std::int32_t channel_id, std::vector<iovec> const& message,
                                           std::uint64_t total, std::string const& named, void* reply,
                                           std::size_t reply_size) {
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

  }  // namespace
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
