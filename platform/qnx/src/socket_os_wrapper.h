// The wrapper over Unix-domain sockets, declared; its members are defined by part: the
// framing in framing_transfer.h, channels and their binding in channel_binding.h, the table
// of senders in sender_table.h, and receiving and replying in qnx_os.cpp.
// Part of qnx_os.cpp, which alone includes it: what it holds keeps internal linkage.
#pragma once

#include "channel_ids.h"
#include "channels.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  class Socket_os_wrapper final : public Qnx_os_wrapper, public std::enable_shared_from_this<Socket_os_wrapper> {
   public:
    Socket_os_wrapper(std::string directory, std::size_t receive_buffer_size)
        : m_directory{std::move(directory)}, m_receive_buffer_size{receive_buffer_size} {}

    std::size_t get_receive_buffer_size() const override { return m_receive_buffer_size; }

    Result<RX_channel> create_rx_channel(std::string const& name) override;

    Result<TX_channel> create_tx_channel(std::string const& name) override;

    std::unique_ptr<Iovs> create_iovs(common::Buffer const& buffer) const override;

    void release_connection(std::int32_t) override {}  // a sender is released when its socket closes

    Result<void> send(std::int32_t channel_id, void const* message, std::size_t size, void* reply,
                      std::size_t reply_size) override;

    Result<void> send(std::int32_t channel_id, Iovs const& message, void* reply, std::size_t reply_size) override;

    Result<Received> receive(std::int32_t channel_id, void* buffer, std::size_t size,
                             common::POSIX_credentials& credentials) override;

    Result<std::size_t> read(std::int32_t receive_id, void* buffer, std::size_t size, std::size_t offset) override;

    Result<void> reply(std::int32_t receive_id, std::int64_t status, void const* data, std::size_t size) override;

    void close_tx_channel(std::int32_t channel_id) override;

    void close_rx_channel(Name_attach& attach_point) override;

   private:
    Result<RX_channel> attach(std::string const& name);

    Result<TX_channel> open(std::string const& name);

    Result<Received> receive_on(std::shared_ptr<Receive_channel> const& channel, void* buffer, std::size_t size,
                                common::POSIX_credentials& credentials);

    std::string path_of(std::string const& name) const;

    static bool fill(sockaddr_un& address, std::string const& path);

    enum class Arrival { more, whole, too_long, stranger, ended };

    // Reads what `sender` has sent, until its head is whole or nothing more is there. Memory
    // that cannot be had costs this sender only.
    static Arrival take_bytes(Sender& sender);

    // The sender whose message became whole first.
    static std::shared_ptr<Sender> first_whole(std::vector<std::shared_ptr<Sender>> const& senders);

    // Hands on `sender`'s message and keeps its head for reading until the reply; a channel
    // closed meanwhile keeps nothing.
    Result<Received> deliver(Receive_channel& channel, std::shared_ptr<Sender> const& sender, void* buffer,
                             std::size_t size, common::POSIX_credentials& credentials);

    // Asks `sender` for the part [offset, offset + count) of its pending message and reads it
    // into `into`; waits on this sender only, until the channel closes.
    static Result<void> pull(Sender& sender, std::uint64_t offset, std::uint64_t count, unsigned char* into);

    // Writes what the socket takes now and keeps the rest for the receiving thread to write;
    // false (errno set) when the sender is gone.
    static bool send_or_keep(Sender& sender, std::vector<unsigned char> const& bytes);

    static void flush(Sender& sender);

    static bool has_outgoing(Sender& sender);

    // The caller holds the sender's out_mutex.
    static bool write_some(Sender& sender);

    // The caller holds m_mutex.
    std::int32_t next_id() noexcept;

    template <class Map>
    typename Map::mapped_type find(Map const& map, std::int32_t id) {
      std::lock_guard<std::mutex> lock{m_mutex};
      auto const entry = map.find(id);
      return entry == map.end() ? nullptr : entry->second;
    }

    // Makes the channel of ours that `name` names the private channel of `peer`, unless it
    // is one already.
    bool bind(std::string const& name, Key const& peer);

    // Keeps `key` for the next opening of `name`; the fewest that a handshake needs are kept.
    void grant(std::string const& name, Key const& key);

    bool granted(std::string const& name, Key& key);

    // A channel that is someone's private one takes only that process's messages.
    bool admitted(Receive_channel const& channel, Sender const& sender);

    static void add_pulse(Receive_channel& channel, std::int32_t id);

    static std::optional<std::int32_t> next_pulse(Receive_channel& channel);

    std::vector<std::shared_ptr<Sender>> idle_senders(Receive_channel& channel);

    // True when bytes, or the end, wait on `fd`.
    static bool waiting(int fd) noexcept;

    // Lets go of the senders in `idle` that have not introduced themselves in their time, and
    // takes them out of it; gives the milliseconds until the next one's time is up, -1 for none.
    int let_silent_go(Receive_channel& channel, std::vector<std::shared_ptr<Sender>>& idle);

    // False when the process is out of descriptors or memory, so that the listener waits a
    // while instead of being asked again at once.
    bool accept_sender(std::shared_ptr<Receive_channel> const& channel);

    // A sender that closing its channel released already is not counted off twice.
    void drop_sender(Receive_channel& channel, std::shared_ptr<Sender> const& sender);

    // The caller holds m_mutex.
    void forget(Sender const& sender) noexcept;

    // m_mutex for closing a channel. A forked child's copy of the wrapper takes it only if it
    // is free: a thread that held it at the fork is not in the child and never lets it go.
    std::unique_lock<std::mutex> closing_lock();

    // Sends the length and head of a message, gives the receiver the parts it pulls, and
    // takes its reply. A message that names one of our channels, as a handshake request
    // does, makes that channel the private channel of the receiving process.
    Result<void> transfer(std::int32_t channel_id, std::vector<iovec> const& message, std::uint64_t total,
                          std::string const& named, void* reply, std::size_t reply_size);

    std::string const m_directory;
    std::size_t const m_receive_buffer_size;
    std::mutex m_mutex;
    pid_t const m_owner{::getpid()};  // the process that made the wrapper
    Channel_ids m_ids;
    std::map<std::int32_t, std::shared_ptr<Receive_channel>> m_receive_channels;
    std::map<std::int32_t, std::shared_ptr<Send_channel>> m_send_channels;
    std::map<std::int32_t, std::shared_ptr<Sender>> m_pending;
    std::map<std::string, Key> m_grants;  // keys for channels that a handshake named, until opened
    std::set<std::int32_t> m_live_senders;
    std::map<std::uint32_t, std::size_t> m_user_senders;  // how many of the live senders each user holds
  };
  }  // namespace
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
