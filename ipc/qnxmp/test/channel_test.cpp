// The channels, the name source, the error table, the technology's refusals and the
// handshake's failures, against a scripted wrapper.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

#include "support/thread_executor.h"
#include "tovo/kiv/ipc/qnxmp/acceptor_qnxmp.h"
#include "tovo/kiv/ipc/qnxmp/connection_qnxmp.h"
#include "tovo/kiv/ipc/qnxmp/map_error.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os_wrapper.h"
#include "tovo/kiv/ipc/qnxmp/qnxmp_uuid.h"
#include "tovo/kiv/ipc/qnxmp/technology_qnxmp.h"

namespace {
using namespace tovo::kiv::ipc;
using namespace tovo::kiv::ipc::qnxmp;
using ::testing::_;
using ::testing::Return;
using Error = Qnx_os_wrapper_error;
using Void = tovo::core::Result<void, Error>;
using Receive_result = tovo::core::Result<Qnx_os_wrapper::Received, Error>;

// Stands in for the operating system: each virtual call is a mock, so a test scripts what the
// channels, acceptors, initiators and connections get back. `send` has two overloads with
// different argument counts, and result types that contain a comma need their own parentheses in
// the macro.
class Scripted_wrapper : public Qnx_os_wrapper {
 public:
  MOCK_METHOD(std::size_t, get_receive_buffer_size, (), (const, override));
  MOCK_METHOD((tovo::core::Result<RX_channel, Error>), create_rx_channel, (std::string const&), (override));
  MOCK_METHOD((tovo::core::Result<TX_channel, Error>), create_tx_channel, (std::string const&), (override));
  MOCK_METHOD(std::unique_ptr<Iovs>, create_iovs, (common::Buffer const&), (const, override));
  MOCK_METHOD(void, release_connection, (std::int32_t), (override));
  MOCK_METHOD(Void, send, (std::int32_t, void const*, std::size_t, void*, std::size_t), (override));
  MOCK_METHOD(Void, send, (std::int32_t, Iovs const&, void*, std::size_t), (override));
  MOCK_METHOD(Receive_result, receive, (std::int32_t, void*, std::size_t, common::POSIX_credentials&), (override));
  MOCK_METHOD((tovo::core::Result<std::size_t, Error>), read, (std::int32_t, void*, std::size_t, std::size_t),
              (override));
  MOCK_METHOD(Void, reply, (std::int32_t, std::int64_t, void const*, std::size_t), (override));
  MOCK_METHOD(void, close_tx_channel, (std::int32_t), (override));
  MOCK_METHOD(void, close_rx_channel, (Name_attach&), (override));
};

// The channel id 7 is what the tests expect as the first argument of the wrapper's `receive`.
struct Attach final : Name_attach {
  std::int32_t get_channel_id() const override { return 7; }
};
// A pulse with a chosen kind and value. Its id is fixed at 3, the id the acceptor test expects to
// see in `release_connection`.
struct Test_pulse final : Pulse {
  explicit Test_pulse(std::uint8_t kind, std::int32_t value = 0) : m_kind{kind}, m_value{value} {}
  std::int32_t get_id() const override { return 3; }
  std::uint8_t get_kind() const override { return m_kind; }
  std::int32_t get_value() const override { return m_value; }
  std::uint8_t m_kind;
  std::int32_t m_value;
};
// Carries no data; it only lets the tests call the overload of `send` that takes Iovs.
struct No_iovs final : Iovs {};

// Scripts a receive that yields a pulse. The pointer is made as unique_ptr<Pulse>, the type that
// Received holds, and not as one to Test_pulse.
Receive_result pulse(std::uint8_t kind, std::int32_t value = 0) {
  return Qnx_os_wrapper::Received{std::unique_ptr<Pulse>{new Test_pulse{kind, value}}};
}
// Scripts a receive that yields a message; `id` is what later reads and replies must name, and
// `length` need not fit the buffer of the receive.
Receive_result message(std::int32_t id, std::size_t length) {
  return Qnx_os_wrapper::Received{Qnx_os_wrapper::Message{id, length}};
}

// The strict mock fails a test on any call that was not expected, so these tests also prove which
// calls the channels do not make.
struct QnxChannel : ::testing::Test {
  std::shared_ptr<Scripted_wrapper> wrapper = std::make_shared<::testing::StrictMock<Scripted_wrapper>>();
  // The channel closes itself at the latest when destroyed, so a test that calls this must expect
  // one close_rx_channel for it.
  Qnx_os_wrapper::RX_channel rx() { return Qnx_os_wrapper::RX_channel{wrapper, std::make_unique<Attach>()}; }
  common::POSIX_credentials credentials;
  On_pulse keep = [](Pulse const&) { return Pulse_action::keep_receiving; };
};

// Each channel here is moved, shut down by hand and then destroyed, which gives several chances to
// close it twice. Exactly one close for each kind shows that a moved-from channel does nothing and
// that a repeated shutdown is harmless.
TEST_F(QnxChannel, ShutsDownOnceAndMovedFromChannelsCallNothing) {
  EXPECT_CALL(*wrapper, close_tx_channel(5)).Times(1);
  EXPECT_CALL(*wrapper, close_rx_channel(_)).Times(1);
  {
    Qnx_os_wrapper::TX_channel tx{wrapper, 5};
    Qnx_os_wrapper::TX_channel moved{std::move(tx)};
    moved.shutdown();
    moved.shutdown();
    auto receiver = rx();
    Qnx_os_wrapper::RX_channel other{std::move(receiver)};
    other.shutdown();
  }
}

// The closes are the only calls expected, so an operation that still reached the wrapper after
// shutdown would fail the strict mock. Note that `receive` reports an error of its own,
// receive_on_shut_down_channel, while the other operations give channel_shut_down.
TEST_F(QnxChannel, OperationsOnAShutDownChannelFailWithoutTheWrapper) {
  EXPECT_CALL(*wrapper, close_tx_channel(_));
  EXPECT_CALL(*wrapper, close_rx_channel(_));
  Qnx_os_wrapper::TX_channel tx{wrapper, 5};
  tx.shutdown();
  char byte = 0;
  EXPECT_EQ(tx.send(&byte, 1, &byte, 1).Error(), Error::channel_shut_down);
  EXPECT_EQ(tx.send(No_iovs{}, &byte, 1).Error(), Error::channel_shut_down);
  auto receiver = rx();
  receiver.shutdown();
  EXPECT_EQ(receiver.receive(&byte, 1, keep, credentials).Error(), Error::receive_on_shut_down_channel);
  EXPECT_EQ(receiver.read(1, &byte, 1, 0).Error(), Error::channel_shut_down);
  EXPECT_EQ(receiver.reply(1, 0, &byte, 1).Error(), Error::channel_shut_down);
}

// The first receive call takes two scripted results: pulse 2 is answered with keep_receiving, so
// the loop goes on and returns message 11. The second call takes pulse 1, which `stop` answers
// with stop_receiving.
TEST_F(QnxChannel, ReceiveGoesOnWhilePulsesAreAnsweredWithKeepReceiving) {
  EXPECT_CALL(*wrapper, close_rx_channel(_));
  // The length 40 is larger than the 4 bytes of the buffer; the channel passes it on as it is, so
  // the caller can tell that there is more to read.
  EXPECT_CALL(*wrapper, receive(7, _, 4, _))
      .WillOnce([](auto, auto, auto, auto&) { return pulse(2); })
      .WillOnce([](auto, auto, auto, auto&) { return message(11, 40); })
      .WillOnce([](auto, auto, auto, auto&) { return pulse(1); });
  char buffer[4];
  auto receiver = rx();
  auto const got = receiver.receive(buffer, 4, keep, credentials);
  ASSERT_TRUE(got.HasValue());
  EXPECT_EQ(got.Value(), (Qnx_os_wrapper::Message{11, 40}));
  On_pulse const stop = [](Pulse const& p) {
    return p.get_kind() == 1 ? Pulse_action::stop_receiving : Pulse_action::keep_receiving;
  };
  EXPECT_EQ(receiver.receive(buffer, 4, stop, credentials).Error(), Error::receive_ended_by_pulse);
}

// The shutdown falls between the channel's first look at its pointers and the pulse. The pulse is
// still handed to `keep`, and the next turn of the loop finds no wrapper. A second wrapper receive
// would fail the test, as only one is scripted.
TEST_F(QnxChannel, PulseAfterAShutdownByAnotherThreadEndsTheReceive) {
  EXPECT_CALL(*wrapper, close_rx_channel(_));
  auto receiver = rx();
  EXPECT_CALL(*wrapper, receive(_, _, _, _)).WillOnce([&receiver](auto, auto, auto, auto&) {
    receiver.shutdown();  // as if another thread closed the channel while this one waited
    return pulse(2);
  });
  char buffer[4];
  EXPECT_EQ(receiver.receive(buffer, 4, keep, credentials).Error(), Error::channel_shut_down);
}

TEST_F(QnxChannel, WrapperErrorsPassThroughUnchanged) {
  EXPECT_CALL(*wrapper, close_tx_channel(_));
  EXPECT_CALL(*wrapper, close_rx_channel(_));
  // Google Mock tries the newest matching expectation first, and RetiresOnSaturation makes a used
  // one step aside for the one before it. The errors therefore come out in reverse, which is why
  // the loop further down lists them backwards.
  for (auto error : {Error::permission_denied, Error::peer_gone, Error::too_many_connections}) {
    EXPECT_CALL(*wrapper, send(5, ::testing::An<void const*>(), _, _, _))
        .WillOnce(Return(Void{error}))
        .RetiresOnSaturation();
    EXPECT_CALL(*wrapper, receive(_, _, _, _))
        .WillOnce([error](auto, auto, auto, auto&) { return Receive_result{error}; })
        .RetiresOnSaturation();
    EXPECT_CALL(*wrapper, read(_, _, _, _))
        .WillOnce(Return(tovo::core::Result<std::size_t, Error>{error}))
        .RetiresOnSaturation();
    EXPECT_CALL(*wrapper, reply(_, _, _, _)).WillOnce(Return(Void{error})).RetiresOnSaturation();
  }
  Qnx_os_wrapper::TX_channel tx{wrapper, 5};
  auto receiver = rx();
  char byte = 0;
  for (auto error : {Error::too_many_connections, Error::peer_gone, Error::permission_denied}) {
    EXPECT_EQ(tx.send(&byte, 1, &byte, 1).Error(), error);
    EXPECT_EQ(receiver.receive(&byte, 1, keep, credentials).Error(), error);
    EXPECT_EQ(receiver.read(1, &byte, 1, 0).Error(), error);
    EXPECT_EQ(receiver.reply(1, 0, &byte, 1).Error(), error);
  }
}

// Pins the memory layout of the guard: the pointer at the start, the mutex directly after it and
// nothing else. A new field, a base class with data or a changed order would fail here.
TEST(QnxMutexedPtr, HoldsThePointerThenItsMutex) {
  using Guard = Qnx_os_wrapper::Mutexed_ptr<Name_attach>;
  Guard guard{nullptr};
  // `guard` is a local object, so the distance in bytes between its address and that of its mutex
  // is the offset of the field.
  auto const mutex_offset = reinterpret_cast<char const*>(&guard.m_mutex) - reinterpret_cast<char const*>(&guard);
  EXPECT_EQ(mutex_offset, static_cast<std::ptrdiff_t>(sizeof(std::shared_ptr<Name_attach>)));
  EXPECT_EQ(sizeof(Guard), sizeof(std::shared_ptr<Name_attach>) + sizeof(std::mutex));
}

TEST(QnxMapError, FollowsTheAcceptorTable) {
  // These are the numbers of Acceptor_error, written out so that a change of the enum's values
  // shows up too: failed is 0, address_in_use 1, out_of_resources 2, invalid_address 3 and
  // not_permitted 4. Entry 14, bad_address, is thus 3.
  int const expected[20] = {4, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 4, 0, 3, 2, 0, 2, 0, 2};
  // Goes through all 256 values of a byte, so the bound is covered on both sides: 19 still reads
  // the table, and 20 and above must give 0.
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(static_cast<int>(map_error(static_cast<Error>(v))), v < 20 ? expected[v] : 0) << v;
  }
}

// Two separate objects are used on purpose: if each had its own counter, the name from `others`
// would not continue the count of `names`.
TEST(QnxNames, DrawFromOneCounterOfTheProcess) {
  Qnxmp_uuid names;
  Qnxmp_uuid others;
  std::string const pid = std::to_string(getpid());
  std::string const first = names.get_qnxmp_process_unique_id("qnxmp:/a", "srx");
  ASSERT_EQ(first.rfind("qnxmp:/a_" + pid + "_srx_", 0), 0U) << first;
  // Other tests in the process may have drawn names already, so the first count is read from the
  // name and not assumed. If it is 8, the next two names must end in 9 and 10.
  unsigned long const n = std::stoul(first.substr(first.rfind('_') + 1));
  EXPECT_EQ(others.get_qnxmp_process_unique_id("qnxmp:/a", "crx"), "qnxmp:/a_" + pid + "_crx_" + std::to_string(n + 1));
  EXPECT_EQ(names.get_qnxmp_process_unique_id("qnxmp:/a", "srx"), "qnxmp:/a_" + pid + "_srx_" + std::to_string(n + 2));
}

TEST(QnxTechnology, RefusesSizesAndCredentials) {
  auto technology = make_ipc_technology_qnxmp(std::make_shared<Scripted_wrapper>()).Value();
  // Refusals, and making an acceptor that is not asked to accept, need no executor, so a null one
  // will do.
  common::Execution_context const none{nullptr};
  EXPECT_EQ(technology.make_ipc_acceptor(none, common::Uri{"qnxmp:/a"}, 1).Error(), Acceptor_error::size_not_supported);
  EXPECT_EQ(technology.make_ipc_acceptor(none, common::Uri{"qnxmp:/a"}, {}, 0).Error(),
            Acceptor_error::credentials_not_supported);
  // Both the size and the credentials are unwelcome here; the size error has to win, because it is
  // tested first.
  EXPECT_EQ(technology.make_ipc_acceptor(none, common::Uri{"qnxmp:/a"}, {}, 7).Error(),
            Acceptor_error::size_not_supported);
  EXPECT_TRUE(technology.make_ipc_acceptor(none, common::Uri{"qnxmp:/a"}, 0).HasValue());
}

// An acceptor and an initiator of a technology over the scripted wrapper; every callback
// result lands in `results`, in the order the one executor thread ran them.
struct QnxHandshake : ::testing::Test {
  std::shared_ptr<Scripted_wrapper> wrapper = std::make_shared<::testing::StrictMock<Scripted_wrapper>>();
  std::shared_ptr<orva_test::Thread_executor> executor = std::make_shared<orva_test::Thread_executor>(1);
  Technology technology = make_ipc_technology_qnxmp(wrapper).Value();
  common::Uri const uri{"qnxmp:/a"};
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<int> results;

  // Makes a callback for any result type. Success is stored as -1, which can't be mistaken for an
  // error, as the errors are stored as their own numbers from 0 up.
  template <class Result>
  std::function<void(Result)> record() {
    return [this](Result result) {
      {
        std::lock_guard<std::mutex> lock{mutex};
        results.push_back(result ? -1 : static_cast<int>(result.Error()));
      }
      arrived.notify_all();
    };
  }
  // The predicate is checked before the first wait, so a result that came in earlier is not
  // missed.
  void wait_for_results(std::size_t count) {
    std::unique_lock<std::mutex> lock{mutex};
    arrived.wait(lock, [this, count] { return results.size() >= count; });
  }
  // The executor is drained before the mutex is taken, because the callbacks it runs lock the same
  // mutex. The results are returned as a copy made under that lock.
  std::vector<int> recorded() {
    executor->drain();
    std::lock_guard<std::mutex> lock{mutex};
    return results;
  }
  tovo::core::Result<Qnx_os_wrapper::RX_channel, Error> attached() {
    return Qnx_os_wrapper::RX_channel{wrapper, std::make_unique<Attach>()};
  }
};

// Each round lets the public channel fail once and checks the single error that reaches the
// connect callback. As the mock is strict, creating a receive channel on the way would fail the
// test.
TEST_F(QnxHandshake, InitiatorReadsAFailedPublicChannelByItsClass) {
  // Initiators sort errors differently from the acceptors' table: 1 and 14 are address_in_use and
  // invalid_address for an acceptor, but both are out_of_resources here, and 13 is an invalid
  // address where the acceptor only reports a failure.
  for (auto const& [error, expected] : {std::pair{Error{0}, Initiator_error::not_permitted},
                                        {Error{12}, Initiator_error::not_permitted},
                                        {Error{13}, Initiator_error::invalid_address},
                                        {Error{1}, Initiator_error::out_of_resources},
                                        {Error{14}, Initiator_error::out_of_resources},
                                        {Error{19}, Initiator_error::out_of_resources}}) {
    results.clear();
    EXPECT_CALL(*wrapper, create_tx_channel(uri.string()))
        .WillOnce(Return(tovo::core::Result<Qnx_os_wrapper::TX_channel, Error>{error}));
    {
      auto initiator = technology.make_ipc_initiator(common::Execution_context{executor}, uri).Value();
      initiator.connect({record<tovo::core::Result<Connection, Initiator_error>>(), nullptr}, {});
      wait_for_results(1);  // no private channel was attached on the way
    }
    // Read after the initiator is gone, and compared as a whole vector, so a second callback
    // during its destruction would be noticed.
    EXPECT_EQ(recorded(), std::vector<int>{static_cast<int>(expected)}) << static_cast<int>(error);
  }
}

// The first attach fails with error 14, which one accept gets as invalid_address; the second
// attach works. Listening then sees a disconnect pulse, which releases connection 3, and a pulse
// of kind 2, which releases nothing. Error 5 maps to out_of_resources, ends the listening and
// answers the remaining accept.
TEST_F(QnxHandshake, AcceptorRetriesAFailedAttachReleasesClientsOnPulsesAndStopsOnAResourceError) {
  std::promise<void> ended;
  EXPECT_CALL(*wrapper, create_rx_channel(uri.string()))
      .WillOnce(Return(tovo::core::Result<Qnx_os_wrapper::RX_channel, Error>{Error{14}}))
      .WillOnce([this](std::string const&) { return attached(); });
  EXPECT_CALL(*wrapper, receive(7, ::testing::NotNull(), Acceptor_qnxmp::request_size, _))
      .WillOnce([](auto, auto, auto, auto&) { return pulse(Pulse::disconnect_kind); })
      .WillOnce([](auto, auto, auto, auto&) { return pulse(2); })
      .WillOnce([&ended](auto, auto, auto, auto&) {
        ended.set_value();
        return Receive_result{Error{5}};  // out of resources: listening ends
      });
  // Expected once although two pulses with id 3 arrive, so a release for the pulse of kind 2 as
  // well would be one call too many.
  EXPECT_CALL(*wrapper, release_connection(3));
  EXPECT_CALL(*wrapper, close_rx_channel(_));
  {
    auto acceptor = technology.make_ipc_acceptor(common::Execution_context{executor}, uri, 0).Value();
    Acceptor_Callbacks const callbacks{nullptr, record<tovo::core::Result<Connection, Acceptor_error>>(), nullptr};
    acceptor.accept(callbacks, {});
    acceptor.accept(callbacks, {});
    // Keeps the acceptor alive until the last scripted receive is reached; leaving the block
    // earlier could close the channel before the pulses were handled.
    ended.get_future().wait();
  }
  EXPECT_EQ(recorded(), (std::vector<int>{static_cast<int>(Acceptor_error::invalid_address),
                                          static_cast<int>(Acceptor_error::out_of_resources)}));
}

// A connection over scripted channels: its receive channel waits on id 7, its send
// channel is id 5.
struct QnxConnection : ::testing::Test {
  using Received_message = tovo::core::Result<common::Buffer, Connection_error>;
  // Unlike the strict mocks above, this one lets calls without an expectation pass and return
  // defaults, so a test needs to script only what it is about.
  std::shared_ptr<Scripted_wrapper> wrapper = std::make_shared<::testing::NiceMock<Scripted_wrapper>>();
  std::shared_ptr<orva_test::Thread_executor> executor = std::make_shared<orva_test::Thread_executor>(2);
  // A promise takes one value only, so a test in which several connections may report a status
  // must put in a new promise each time.
  std::promise<std::pair<Connection_status, Connection_status>> status;
  // With `peer` left out the connection takes messages from any sender; with it set, messages from
  // others are refused.
  std::unique_ptr<Connection_qnxmp> make(std::optional<common::POSIX_credentials> peer = std::nullopt) {
    return std::make_unique<Connection_qnxmp>(
        wrapper, common::Execution_context{executor}, nullptr, common::Uri{"qnxmp:/c"},
        Qnx_os_wrapper::RX_channel{wrapper, std::make_unique<Attach>()}, Qnx_os_wrapper::TX_channel{wrapper, 5},
        [this](Connection_status a, Connection_status b) {
          status.set_value({a, b});
        },
        peer);
  }
};

// The scripted receive blocks until the channel is closed, so the destructor has to close the
// channel first to get its waiting receive back. If it waited first, the test would hang. The
// pending callback must still be answered, with receive_failed.
TEST_F(QnxConnection, DestroyingItAnswersTheReceiveThatWaits) {
  std::promise<void> entered;
  std::promise<void> closed;
  auto closed_future = closed.get_future().share();
  // The null buffer of size 0 follows from the nice mock, whose get_receive_buffer_size returns 0
  // by default.
  EXPECT_CALL(*wrapper, receive(7, nullptr, 0, _)).WillOnce([&](auto, auto, auto, auto&) {
    entered.set_value();
    closed_future.wait();
    return Receive_result{Error::channel_closed};
  });
  EXPECT_CALL(*wrapper, close_rx_channel(_)).WillOnce([&](Name_attach&) { closed.set_value(); });
  EXPECT_CALL(*wrapper, close_tx_channel(5));
  auto connection = make();
  std::promise<Received_message> answer;
  connection->receive(64, [&answer](Received_message r) { answer.set_value(std::move(r)); });
  // Makes sure that the receive really is waiting inside the wrapper when the connection is
  // destroyed.
  entered.get_future().wait();
  connection.reset();
  EXPECT_EQ(answer.get_future().get().Error(), Connection_error::receive_failed);
}

TEST_F(QnxConnection, PulsesOfItsOwnChannelOrOfADisconnectEndItOthersAreIgnored) {
  // The send channel has id 5. A pulse of kind 0 with value 99 names another channel and is passed
  // over, and so is kind 2 even with value 5. Only the third pulse, kind 0 with value 5, ends the
  // connection.
  EXPECT_CALL(*wrapper, receive(7, _, _, _))
      .WillOnce([](auto, auto, auto, auto&) { return pulse(0, 99); })
      .WillOnce([](auto, auto, auto, auto&) { return pulse(2, 5); })
      .WillOnce([](auto, auto, auto, auto&) { return pulse(0, 5); });
  // One close each, although the connection first ends by the pulse and is then destroyed as well.
  EXPECT_CALL(*wrapper, close_rx_channel(_)).Times(1);
  EXPECT_CALL(*wrapper, close_tx_channel(5)).Times(1);
  auto connection = make();
  std::promise<Received_message> answer;
  connection->receive(64, [&answer](Received_message r) { answer.set_value(std::move(r)); });
  EXPECT_EQ(answer.get_future().get().Error(), Connection_error::disconnected);
  EXPECT_EQ(status.get_future().get(), std::make_pair(Connection_status::connected, Connection_status::disconnected));
  EXPECT_FALSE(connection->is_connected());
}

// Tries each error once on a send and once on a receive, with a new connection every time, as some
// of the errors end it for good.
TEST_F(QnxConnection, WrapperErrorsShowThePeerGoneOrFailTheOneOperation) {
  // 4, 17 and 21 mean that the peer is gone: the operation gives disconnected and the connection
  // is no longer connected. The others fail just the one operation and leave it connected. 20 and
  // 21 lie beyond the acceptors' table of 20 entries, yet they differ here.
  for (int v : {4, 17, 21, 0, 3, 6, 20}) {
    Error const error{static_cast<std::uint8_t>(v)};
    bool const gone = v == 4 || v == 17 || v == 21;
    for (bool const sending : {true, false}) {
      // The round before may have fulfilled the promise already, and setting a value twice would
      // throw.
      status = {};
      auto connection = make();
      Connection_error got{};
      if (sending) {
        EXPECT_CALL(*wrapper, create_iovs(_)).WillOnce([](auto const&) { return std::make_unique<No_iovs>(); });
        EXPECT_CALL(*wrapper, send(5, ::testing::An<Iovs const&>(), _, 1)).WillOnce(Return(Void{error}));
        std::promise<tovo::core::Result<std::size_t, Connection_error>> sent;
        connection->send(common::allocate_heap(common::Allocation_need{4, 8}).Value(),
                         [&sent](auto r) { sent.set_value(r); });
        got = sent.get_future().get().Error();
      } else {
        EXPECT_CALL(*wrapper, receive(7, _, _, _)).WillOnce(Return(Receive_result{error}));
        std::promise<Received_message> answer;
        connection->receive(64, [&answer](Received_message r) { answer.set_value(std::move(r)); });
        got = answer.get_future().get().Error();
      }
      Connection_error const failed = sending ? Connection_error::send_failed : Connection_error::receive_failed;
      EXPECT_EQ(got, gone ? Connection_error::disconnected : failed) << v << (sending ? " sending" : " receiving");
      EXPECT_EQ(connection->is_connected(), !gone) << v;
      // The connection goes and the executor is drained before the expectations are cleared, so
      // that a late call of this round can't meet the script of the next one.
      connection.reset();
      executor->drain();
      ::testing::Mock::VerifyAndClearExpectations(wrapper.get());
    }
  }
}

// The buffer has two chunks of 5 and 7 bytes. Their addresses must be the same when the wrapper
// builds its Iovs, and the send must report the sum, 12 bytes.
TEST_F(QnxConnection, SendHandsTheWrapperTheBuffersOwnBytes) {
  auto buffer = common::allocate_heap(std::vector<common::Allocation_need>{{5, 8}, {7, 8}}).Value();
  // The addresses are noted now because the buffer is moved into `send` below and can't be asked
  // afterwards.
  std::vector<unsigned char const*> const chunks{buffer.chunks()[0].data(), buffer.chunks()[1].data()};
  EXPECT_CALL(*wrapper, create_iovs(_)).WillOnce([&chunks](common::Buffer const& handed) {
    EXPECT_EQ(handed.chunks()[0].data(), chunks[0]);  // no copy before the wrapper has it
    EXPECT_EQ(handed.chunks()[1].data(), chunks[1]);
    return std::make_unique<No_iovs>();
  });
  // The peer's answer is a single byte; 0 tells the sender that the message was accepted.
  EXPECT_CALL(*wrapper, send(5, ::testing::An<Iovs const&>(), _, 1)).WillOnce([](auto, auto const&, void* reply, auto) {
    *static_cast<unsigned char*>(reply) = 0;
    return Void{};
  });
  auto connection = make();
  std::promise<tovo::core::Result<std::size_t, Connection_error>> sent;
  connection->send(std::move(buffer), [&sent](auto r) { sent.set_value(r); });
  EXPECT_EQ(sent.get_future().get().Value(), 12U);
}

// The receive buffer takes 2 bytes, but the message has 3. The connection then reads the message
// by its id, all 3 bytes from offset 0 and not just the missing one, and replies after that with
// status byte 0.
TEST_F(QnxConnection, ReadsTheWholeMessageAndRepliesWithOneStatusByte) {
  common::POSIX_credentials const sender{1000, 100};
  EXPECT_CALL(*wrapper, get_receive_buffer_size()).WillOnce(Return(2));
  EXPECT_CALL(*wrapper, receive(7, ::testing::NotNull(), 2, _))
      .WillOnce([sender](auto, auto, auto, common::POSIX_credentials& c) {
        c = sender;
        return message(11, 3);
      });
  EXPECT_CALL(*wrapper, read(11, _, 3, 0)).WillOnce([](auto, void* buffer, auto, auto) {
    std::memcpy(buffer, "abc", 3);
    return tovo::core::Result<std::size_t, Error>{std::size_t{3}};
  });
  // Starts at 9 so that a reply that was never sent can't pass for the expected 0.
  unsigned char replied = 9;
  EXPECT_CALL(*wrapper, reply(11, 0, _, 1)).WillOnce([&replied](auto, auto, void const* data, auto) {
    replied = *static_cast<unsigned char const*>(data);
    return Void{};
  });
  auto connection = make();
  // No peer was given to `make`, so the credentials are known only once a message has brought them
  // along.
  EXPECT_EQ(connection->get_peer_credentials().Error(), Connection_error::receive_failed);  // not known yet
  std::promise<Received_message> answer;
  // The message is exactly as long as the 3 given here, and that is still accepted.
  connection->receive(3, [&answer](Received_message r) { answer.set_value(std::move(r)); });
  auto const got = answer.get_future().get();
  ASSERT_TRUE(got.HasValue());
  EXPECT_EQ(std::string(got.Value().begin(), got.Value().end()), "abc");
  EXPECT_EQ(replied, 0);
  EXPECT_EQ(connection->get_peer_credentials().Value(), sender);
}

// Three messages arrive for one receive call. The first two senders differ from the peer in one
// number each, so both numbers have to be compared. They are refused, and the receive goes on to
// the third message, which is delivered.
TEST_F(QnxConnection, RefusesMessagesOfAnyoneButItsPeer) {
  common::POSIX_credentials const peer{1000, 100};
  int round = 0;
  EXPECT_CALL(*wrapper, receive(7, nullptr, 0, _))
      .Times(3)
      .WillRepeatedly([&round, peer](auto, auto, auto, common::POSIX_credentials& c) {
        // `round` picks the sender here and is raised in the next line, so the rounds 0, 1 and 2
        // give the messages 11, 12 and 13.
        c = std::vector<common::POSIX_credentials>{{1000, 200}, {2000, 100}, peer}.at(round);
        return message(11 + round++, 1);
      });
  std::vector<std::pair<std::int32_t, unsigned char>> replies;
  EXPECT_CALL(*wrapper, reply(_, 0, _, 1)).Times(3).WillRepeatedly([&replies](auto id, auto, void const* data, auto) {
    replies.emplace_back(id, *static_cast<unsigned char const*>(data));
    return Void{};
  });
  // Only message 13 may be read; the contents of a refused message are not fetched.
  EXPECT_CALL(*wrapper, read(13, _, 1, 0)).WillOnce([](auto, void* buffer, auto, auto) {
    std::memcpy(buffer, "p", 1);
    return tovo::core::Result<std::size_t, Error>{std::size_t{1}};
  });
  auto connection = make(peer);
  std::promise<Received_message> answer;
  connection->receive(8, [&answer](Received_message r) { answer.set_value(std::move(r)); });
  auto const got = answer.get_future().get();
  ASSERT_TRUE(got.HasValue());
  EXPECT_EQ(std::string(got.Value().begin(), got.Value().end()), "p");
  // Refused senders are answered as well, with status byte 1, and the peer gets 0, in the order
  // the messages came.
  EXPECT_EQ(replies, (std::vector<std::pair<std::int32_t, unsigned char>>{{11, 1}, {12, 1}, {13, 0}}));
  EXPECT_EQ(connection->get_peer_credentials().Value(), peer);
  // A stranger's message must not end the connection for the real peer.
  EXPECT_TRUE(connection->is_connected());
}

}  // namespace
