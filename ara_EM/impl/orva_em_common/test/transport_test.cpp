/*
 * Checks the message transport over real socket pairs: the test drives one end directly, and the
 * other goes through send_message, read_messages and the two waiting calls. A message travels as
 * its text plus one closing NUL; a read that fills its 4096 bytes without ending in a NUL leaves a
 * remainder that later reads on that socket complete, so the order of writes and reads within a
 * test matters. A null wrapper argument selects real I/O, while Scripted_io supplies results that
 * a socket will not give on demand. The Socket_dir tests steer path building through an
 * environment variable.
 */
#include "ara/exec/transport.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "ara/exec/em_errors.h"
#include "ara/exec/io/io_wrapper.h"
#include "em_test_support.h"

namespace ara::exec {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

/// What a scripted wrapper saw; it outlives the wrapper, which the transport destroys.
struct Seen_send {
  int flags{0};
  unsigned long length{0};
};

/// A wrapper whose reads and sends return scripted results; everything else is real.
class Scripted_io : public io::Io_wrapper {
 public:
  explicit Scripted_io(Seen_send* seen = nullptr) : seen_{seen} {}
  // -2 means "not scripted", because -1 is a real failure result and 0 or more is a byte count.
  std::int64_t sent{-2};
  std::int64_t do_send(int fd, void const* buffer, unsigned long length, int flags) override {
    if (seen_ != nullptr) *seen_ = {flags, length};
    return sent == -2 ? Io_wrapper::do_send(fd, buffer, length, flags) : sent;
  }
  std::int64_t do_read(int, void*, unsigned long) override {
    // Matches the fixed EIO of get_errno, so a caller sees the same error whichever of the two it
    // consults.
    errno = EIO;
    return -1;
  }
  int get_errno() const override { return EIO; }

 private:
  Seen_send* seen_;
};

TEST(Transport, SendsTheTextAndOneNulWithoutSigpipe) {
  auto [ours, peer] = em_test::socket_pair();
  // The count includes the NUL: 5 + 4 + 3 characters and 1 make 13.
  EXPECT_EQ(send_message(ours.get(), "1001\nFG1\nOn\n", nullptr), 13);
  Seen_send seen;
  EXPECT_EQ(send_message(ours.get(), "x", std::make_unique<Scripted_io>(&seen)), 2);
  EXPECT_EQ(seen.flags, MSG_NOSIGNAL);
  EXPECT_EQ(seen.length, 2U);
  peer.reset();
  EXPECT_THROW(send_message(ours.get(), "x", nullptr), std::system_error);  // EPIPE, no signal
}

TEST(Transport, RefusesMessagesThatWouldNotArriveAsOne) {
  auto [ours, peer] = em_test::socket_pair();
  auto short_io = std::make_unique<Scripted_io>();
  // "x" needs 2 bytes with its NUL. A send that reports 1 is an error at once; the missing byte is
  // not sent in a second attempt.
  short_io->sent = 1;
  EXPECT_THROW(
      {
        try {
          send_message(ours.get(), "x", std::move(short_io));
        } catch (Execution_manager_internal_error const& e) {
          EXPECT_STREQ(e.what(), "send_message: write incomplete, ");
          // Rethrown so that EXPECT_THROW still sees the type once the text has been checked.
          throw;
        }
      },
      Execution_manager_internal_error);
  EXPECT_THROW(send_message(ours.get(), "", nullptr), Execution_manager_internal_error);
  // A NUL inside a name would let it smuggle in a second request.
  EXPECT_THROW(send_message(ours.get(),
                            em_test::bytes("1000\nA\0"
                                           "2002\n"),
                            nullptr),
               Execution_manager_internal_error);
  // Closing our end gives the peer an end of file; the empty result then shows that no part of a
  // refused text was written.
  ours.reset();
  EXPECT_EQ(em_test::read_to_end(peer.get()), "");
}

TEST(Transport, SplitsReadsIntoMessages) {
  auto [ours, peer] = em_test::socket_pair();
  // The literals are split because "\0" followed directly by the digit 2 or 0 would be read as one
  // longer octal escape.
  em_test::write_all(peer.get(), em_test::bytes("100\n\0"
                                                "20\n\0"
                                                "0\nlast"));
  // This read is far shorter than 4096 bytes, so the tail "0\nlast" counts as a whole message even
  // without a NUL.
  EXPECT_THAT(read_messages(ours.get(), nullptr), ElementsAre("100\n", "20\n", "0\nlast"));
  peer.reset();
  // End of file gives an empty list, not an error.
  EXPECT_THAT(read_messages(ours.get(), nullptr), IsEmpty());
  auto failing = std::make_unique<Scripted_io>();
  EXPECT_THROW(read_messages(ours.get(), std::move(failing)), std::system_error);
}

TEST(Transport, JoinsAMessageCutByAFullReadWhateverTheLaterReads) {
  auto [ours, peer] = em_test::socket_pair();
  // The 3 bytes of "1\n\0" and these 4093 make 4096, exactly one full read, so the missing NUL
  // means that the message was cut.
  std::string const first(4093, 'a');
  em_test::write_all(peer.get(), em_test::bytes("1\n\0") + first);
  EXPECT_THAT(read_messages(ours.get(), nullptr), ElementsAre("1\n"));
  testing::internal::CaptureStdout();
  em_test::write_all(peer.get(), "bb");  // a short read without NUL: still the same message
  EXPECT_THAT(read_messages(ours.get(), nullptr), IsEmpty());
  // The NUL completes the joined message of 4093 + 2 + 2 = 4097 characters. After it nothing is
  // pending, so "next" in a short read is complete by itself again.
  em_test::write_all(peer.get(), em_test::bytes("cc\0"
                                                "next"));
  EXPECT_THAT(read_messages(ours.get(), nullptr), ElementsAre(first + "bbcc", "next"));
  EXPECT_THAT(testing::internal::GetCapturedStdout(), StartsWith("Complete msg: aaa"));
}

TEST(Transport, KeepsACutMessageForItsOwnSocketOnly) {
  auto [a, peer_a] = em_test::socket_pair();
  auto [b, peer_b] = em_test::socket_pair();
  // A full read without a NUL leaves 4096 characters pending for a; the read on b must not pick
  // them up.
  em_test::write_all(peer_a.get(), std::string(4096, 'a'));
  EXPECT_THAT(read_messages(a.get(), nullptr), IsEmpty());
  em_test::write_all(peer_b.get(), em_test::bytes("b\0"));
  EXPECT_THAT(read_messages(b.get(), nullptr), ElementsAre("b"));

  // A later socket that gets the same number starts clean.
  int const number = a.get();
  a.reset();
  auto [c, peer_c] = em_test::socket_pair();
  em_test::Fd same_number;
  if (c.get() == number) {
    same_number = std::move(c);
  } else {
    // The lowest free number is normally handed out again. When c got another one, dup2 puts its
    // socket on the old number, so the reuse is tested either way.
    ASSERT_EQ(::dup2(c.get(), number), number);
    same_number.reset(number);
  }
  em_test::write_all(peer_c.get(), em_test::bytes("c\0"));
  EXPECT_THAT(read_messages(same_number.get(), nullptr), ElementsAre("c"));
}

TEST(Transport, RefusesAMessageLongerThanOneMebibyte) {
  auto [ours, peer] = em_test::socket_pair();
  int const size = 1 << 22;
  ::setsockopt(peer.get(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  std::string const chunk(4096, 'x');
  bool refused = false;
  // 300 chunks of 4096 bytes are 1228800, past the limit of 1048576, so the loop is long enough
  // for a refusal and still ends without one.
  for (int i = 0; i < 300 && !refused; ++i) {
    em_test::write_all(peer.get(), chunk);
    try {
      static_cast<void>(read_messages(ours.get(), nullptr));
    } catch (Execution_manager_internal_error const& e) {
      EXPECT_THAT(e.what(), HasSubstr("1 MiB"));
      // The chunk at i = 255 is the 256th and brings the total to exactly 1 MiB; a refusal before
      // it would come too early.
      refused = i >= 255;
      ASSERT_TRUE(refused) << "refused after " << i << " reads";
    }
  }
  EXPECT_TRUE(refused);
  // The rest of the refused message, up to its NUL, is no message of its own.
  em_test::write_all(peer.get(), em_test::bytes("rest of it\0ok\0"));
  EXPECT_THAT(read_messages(ours.get(), nullptr), ElementsAre("ok"));
}

TEST(Transport, ReportsHangUpAndTimeOutWhileWaiting) {
  auto [ours, peer] = em_test::socket_pair();
  // With nothing to read, this call answers false, while the waiting call below reports the same
  // state as a timeout exception.
  EXPECT_FALSE(is_input_available(ours.get(), 0, nullptr));
  EXPECT_THROW(wait_for_input_available(ours.get(), 0, "EM response"), Execution_manager_timeout_error);
  em_test::write_all(peer.get(), "x");
  peer.reset();
  try {
    // The unread "x" makes no difference here: this call reports the hang-up even though data is
    // still waiting.
    is_input_available(ours.get(), 0, nullptr);
    ADD_FAILURE();
  } catch (Execution_manager_internal_error const& e) {
    EXPECT_STREQ(e.what(), "poll() returned POLLHUP");
  }
  EXPECT_NO_THROW(wait_for_input_available(ours.get(), 0, "EM response"));  // hang-up with data is input
  EXPECT_THROW(is_input_available(-1, 0, nullptr), Execution_manager_internal_error);
  EXPECT_THROW(wait_for_input_available(-1, 0, "x"), Execution_manager_internal_error);
  std::unique_ptr<io::Io_wrapper_interface> const io = std::make_unique<io::Io_wrapper>();
  try {
    // poll() ignores negative descriptors, so this overload simply runs into its timeout, whereas
    // the two calls above refuse -1.
    wait_for_input_available(-1, 0, "EM response", io);
    ADD_FAILURE();
  } catch (Execution_manager_timeout_error const& e) {
    EXPECT_STREQ(e.what(), "Timed out when waiting for EM response");
  }
}

TEST(Transport, StopsAWaitThatBorrowsNoWrapper) {
  // This overload borrows the wrapper by reference, and null does not stand for the real one here:
  // it ends the process, which EXPECT_DEATH observes in a child process.
  EXPECT_DEATH(wait_for_input_available(0, 0, "EM response", std::unique_ptr<io::Io_wrapper_interface>{}),
               "precondition failed: io != nullptr");
}

class Socket_dir : public ::testing::Test {
 protected:
  // Clears what an earlier test left in the process environment, so that each test starts from the
  // default directory.
  void SetUp() override { ::unsetenv("TALV_ORVA_EM_SOCKET_DIR"); }
  em_test::Temp_dir dir;
};

TEST_F(Socket_dir, NamesTheSocketInTheConfiguredDirectory) {
  ::setenv("TALV_ORVA_EM_SOCKET_DIR", dir.path().c_str(), 1);
  // The configured directory gets a '/' before the name. The default is joined as it stands, which
  // is why "/default" without a closing '/' is refused below.
  EXPECT_EQ(construct_full_filename("/default/", "x.0.sock", "TALV_ORVA_EM_SOCKET_DIR"), dir.path() + "/x.0.sock");
  ::unsetenv("TALV_ORVA_EM_SOCKET_DIR");
  EXPECT_EQ(construct_full_filename("/default/", "x.0.sock", "TALV_ORVA_EM_SOCKET_DIR"), "/default/x.0.sock");
  EXPECT_EQ(get_em_socket_path(), "/var/run/adaptive/ara_EM/");
  EXPECT_THROW(construct_full_filename("/default", "x", "TALV_ORVA_EM_SOCKET_DIR"), Execution_manager_config_error);
}

TEST_F(Socket_dir, NamesTheReasonOfAnUnusableDirectory) {
  std::string const file = dir.path() + "/plain";
  std::ofstream{file} << "x";
  // A plain file and a missing path fail for different reasons, and the text must carry the
  // system's own reason for each.
  for (auto [value, reason] : {std::pair{file, "Not a directory"}, {dir.path() + "/none", "No such file"}}) {
    ::setenv("TALV_ORVA_EM_SOCKET_DIR", value.c_str(), 1);
    try {
      construct_full_filename("/d/", "x", "TALV_ORVA_EM_SOCKET_DIR");
      ADD_FAILURE();
    } catch (Execution_manager_config_error const& e) {
      EXPECT_THAT(e.what(), StartsWith(std::string{"Invalid path! Error: "} + reason));
      EXPECT_THAT(e.what(), HasSubstr(" in env: TALV_ORVA_EM_SOCKET_DIR=" + value));
    }
  }
}

TEST_F(Socket_dir, ConnectsNonBlockingUpToTheLongestPath) {
  // The socket path is the directory, '/', and the name; 107 characters still fit.
  std::string const prefix = dir.path() + "/";
  // Fills the path to exactly 107 characters: with a prefix of 20, 85 times 's' and "ok" give a
  // name of 87.
  std::string const name = std::string(107 - prefix.size() - 2, 's') + "ok";
  ::setenv("TALV_ORVA_EM_SOCKET_DIR", dir.path().c_str(), 1);
  em_test::Fd listener = em_test::listen_at(prefix + name);
  int const fd = connect_client_socket(name, nullptr);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  close_client_socket(fd);
  try {
    // One more character makes 108, just over the limit. The error text shows only the first 50
    // characters of the path, which the added "x" does not reach.
    connect_client_socket(name + "x", nullptr);
    ADD_FAILURE();
  } catch (Execution_manager_config_error const& e) {
    EXPECT_EQ(std::string{e.what()},
              "connect_client_socket: socket name too long (max=107): " + (prefix + name).substr(0, 50) + "...");
  }
  try {
    // The directory is usable but holds no such socket, so connect itself fails and its error
    // number arrives in a std::system_error, not in a configuration error.
    connect_client_socket("absent.0.sock", nullptr);
    ADD_FAILURE();
  } catch (std::system_error const& e) {
    EXPECT_EQ(e.code().value(), ENOENT);
    EXPECT_THAT(e.what(), StartsWith("connect(" + prefix + "absent.0.sock) failed"));
  }
}

}  // namespace
}  // namespace ara::exec
