#pragma once
/// The platform's QNX message-passing calls, as the Qnx_os_wrapper that applications hand
/// to the QNX technology.
///
/// Named channels are socket files in `channel_directory`, which every process that shall
/// meet must name alike; the directory's permissions decide who may attach and connect. A
/// socket file gets its mode 0666 before it takes its name, in a private folder that lives
/// only while attaching, so a folder that others may write to is safe: no link there is
/// followed, and no file that another put there is changed. A left-over socket file that
/// nobody listens on is replaced, by one attacher only; closing a channel removes its file
/// only while that file is still the channel's own. Its
/// path may hold at most 57 bytes (a socket file's path holds at most 107, and the file of a
/// channel name of 32 characters or more takes 50): under a longer one, attaching such a
/// name fails with `bad_address` and opening it with `name_not_permitted`, which the acceptor
/// and the initiator report as an invalid address.
/// Messages of up to 16 MiB travel whole; a send of a longer one fails with
/// `message_too_big` and sends nothing. A send blocks until the receiver replies; opening a
/// channel, or attaching a name in use, never waits: opening fails with `try_again` while the
/// receiver takes no new senders, and a name held by a live channel or by a stranger's socket
/// gives `name_in_use`.
///
/// A receiver never waits on one sender: a message is handed on once its first 4096 bytes
/// (all of a shorter one) have arrived; the receive's buffer gets at most those, and `read`
/// fetches the rest from the sender as it is asked for, waiting on that sender alone until
/// the channel closes. So a receiver keeps no more than 4096 bytes of any message. It takes
/// at most 4096 senders at once over all its channels, and never more than half of the
/// descriptors that the process may open at the time; one user (as the kernel tells for the
/// socket) holds at most a quarter of those places, and the last quarter is kept for users
/// who hold fewer than a sixty-fourth. A sender that gets no place is closed at once, so that
/// its opening or its first send fails with `peer_gone`, and a sender that has not introduced
/// itself within 3 seconds is let go. A sender that announces more than
/// 16 MiB gets its connection closed (the receive that meets it fails with
/// `message_too_big`, the next one gets its disconnect pulse), and a peer that does not speak
/// this framing is dropped. Memory that cannot be had costs the one sender or operation.
///
/// A receiver learns each sender's user and group from the kernel, and gets a disconnect
/// pulse (kind 1, the sender's id) when a sender closes its connection or its process ends.
/// A channel that a handshake names (the text of an accepting reply, or of a request that
/// this wrapper sends) becomes the private channel of the peer of that handshake, and the
/// channel that the peer named is opened as that peer's: a random key, which the
/// handshake's connection carried once, binds both, so that no other process (whatever its
/// user, its PID namespace, or a pid it inherited) is let in there, and another's messages,
/// and its leaving, never reach the receiver. A request that names a channel of someone else
/// gets that channel opened, but nothing that is sent there is let in. Closing a channel wakes a receive, read or send
/// blocked on it. While the process is out of descriptors, a receiver asks for new senders ten times a second, not
/// more. One thread at a time may receive on a channel; every other operation may be called
/// from any thread.

#include <cstddef>
#include <memory>
#include <string>

#include "tovo/core/flavour.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os_wrapper.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  /// `receive_buffer_size` is what get_receive_buffer_size answers (0: no scratch buffer).
  std::shared_ptr<Qnx_os_wrapper> make_qnx_os_wrapper(std::string channel_directory,
                                                      std::size_t receive_buffer_size = 0);

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
