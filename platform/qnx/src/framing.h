// The frames of a sender's stream: its introduction byte and key, then messages, each a
// length and a head, the pulls that ask for the rest and the reply that ends it; and the
// whole transfers on a socket that carry them.
// Part of qnx_os.cpp, which alone includes it: what it holds keeps internal linkage.
#pragma once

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

#include "tovo/core/detail/unique_fd.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os.h"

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

  // A descriptor of the stand-in is never 0, 1 or 2: in a process that began with them
  // closed, what the program writes to its standard output or error, or reads as its input,
  // would go into a channel's socket or eventfd.
  Descriptor above_standard(int fd) noexcept { return Descriptor{tovo::core::detail::above_standard(fd)}; }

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
  constexpr std::uint64_t head_limit = 4096;  // what a sender sends unasked: the largest handshake
  constexpr std::uint64_t frame_reply = 0;
  constexpr std::uint64_t frame_pull = 1;
  constexpr unsigned char introduction_byte = 'Q';  // what a sender sends first, then its key; a probe sends nothing

  // What binds a private channel to the peer of its handshake: a random secret that one
  // connection carried once, from one side to the other, and that no third process learns.
  // A pid would not do: it reads 0 across PID namespaces and comes back with another process.
  using Key = std::array<unsigned char, 16>;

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

  // Waits until `fd` is ready for `events` or `closing` is written; false for the latter or
  // a failed poll.
  bool wait_for(int fd, short events, int closing) {
    pollfd fds[2] = {{fd, events, 0}, {closing, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) >= 0) return fds[1].revents == 0;
      if (errno != EINTR) return false;
    }
  }
  }  // namespace
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
