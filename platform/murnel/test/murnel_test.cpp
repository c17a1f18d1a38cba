#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "murnel/murnel.h"
#include "orva_test/address_space.h"
#include "orva_test/temp_dir.h"
#include "tovo/core/detail/unique_fd.h"

using tovo::core::detail::Unique_fd;

namespace {

std::vector<unsigned char> message_of(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<unsigned char>(i * 7);
  return bytes;
}

bool send(std::vector<unsigned char> const& bytes) {
  return murnel::log_encoded_message(bytes, static_cast<unsigned short>(bytes.size()));
}

/// The relay reads its target once, at init(); each test gives its own and ends with exit().
class Relay : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("MURNEL_UNIX_ADDRESS");
    ::unsetenv("MURNEL_UDP_ADDRESS");
  }
  void TearDown() override { murnel::exit(); }

  /// A bound Unix datagram socket in the test's folder, and its path in MURNEL_UNIX_ADDRESS.
  Unique_fd unix_reader() {
    Unique_fd fd{::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string const path = m_dir.file("relay");
    std::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
    ::setenv("MURNEL_UNIX_ADDRESS", path.c_str(), 1);
    return fd;
  }

  /// A bound UDP socket on the loopback address, and its address in MURNEL_UDP_ADDRESS.
  static Unique_fd udp_reader() {
    Unique_fd fd{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
    EXPECT_EQ(::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::setenv("MURNEL_UDP_ADDRESS", ("127.0.0.1:" + std::to_string(ntohs(address.sin_port))).c_str(), 1);
    return fd;
  }

  static std::vector<unsigned char> receive(int fd) {
    std::vector<unsigned char> bytes(70000);
    ssize_t const got = ::recv(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
  }

  orva_test::Temp_dir m_dir{"murnel_test"};
};

TEST_F(Relay, UnixAddressCarriesTheLargestMessageWhole) {
  auto const reader = unix_reader();
  murnel::init();
  auto const largest = message_of(65535);
  ASSERT_TRUE(send(largest));
  EXPECT_EQ(receive(reader.get()), largest);
  EXPECT_EQ(murnel::dropped_messages(), 0U);
}

TEST_F(Relay, UdpCarriesWhatFitsAndCountsAndReportsWhatDoesNot) {
  auto const reader = udp_reader();
  murnel::init();
  auto const fits = message_of(65507);
  ASSERT_TRUE(send(fits));
  EXPECT_EQ(receive(reader.get()), fits);

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(send(message_of(65508)));
  EXPECT_FALSE(send(message_of(65535)));
  EXPECT_EQ(murnel::dropped_messages(), 2U);
  murnel::exit();
  std::string const said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("a message of 65508 bytes could not be sent and was dropped"), std::string::npos) << said;
  EXPECT_NE(said.find("2 message(s) could not be sent and were dropped"), std::string::npos) << said;
}

TEST_F(Relay, AMessageThatTheSystemRefusesIsCounted) {
  ::setenv("MURNEL_UNIX_ADDRESS", m_dir.file("nobody-listens").c_str(), 1);
  murnel::init();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(send(message_of(34)));
  std::string const said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(murnel::dropped_messages(), 1U);
  EXPECT_NE(said.find("a message of 34 bytes could not be sent"), std::string::npos) << said;
}

TEST_F(Relay, WithoutATargetNothingIsSentOrCounted) {
  murnel::init();
  EXPECT_FALSE(send(message_of(34)));
  EXPECT_EQ(murnel::dropped_messages(), 0U);
}

// With standard output closed, the relay's socket still takes none of the standard
// descriptors, and messages reach the target.
TEST_F(Relay, OpensItsSocketAboveTheStandardDescriptors) {
  auto const reader = unix_reader();
  EXPECT_EXIT(
      {
        ::close(STDOUT_FILENO);
        murnel::init();
        bool const sent = send(message_of(34));
        std::_Exit(sent && ::fcntl(STDOUT_FILENO, F_GETFD) == -1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(receive(reader.get()).size(), 34U);
}

// With no descriptor free for its socket, the relay says once why it drops what it is given.
TEST_F(Relay, SaysWhyItDropsWhenNoDescriptorIsFreeForItsSocket) {
  auto const reader = unix_reader();
  EXPECT_EXIT(
      {
        int const next = ::dup(STDERR_FILENO);
        ::close(next);
        rlimit none{};
        none.rlim_cur = static_cast<rlim_t>(next);
        none.rlim_max = none.rlim_cur;
        ::setrlimit(RLIMIT_NOFILE, &none);
        murnel::init();
        bool const sent = send(message_of(34)) || send(message_of(34));
        murnel::exit();
        std::_Exit(sent || murnel::dropped_messages() != 2 ? 1 : 0);
      },
      ::testing::ExitedWithCode(0),
      "a message of 34 bytes could not be sent and was dropped \\(Too many open files\\); later drops are "
      "counted\n.*2 message\\(s\\) could not be sent and were dropped");
}

// With the address space limited to a little above what the process uses, contexts are
// registered until one finds no memory: that one is refused, the earlier ones keep their
// levels, and the process goes on.
TEST(RelayWithoutMemory, RefusesTheContextThatFindsNoMemoryAndKeepsTheOthers) {
  EXPECT_EXIT(
      {
        unsigned int refused = 0;
        {
          orva_test::Address_space_limit const limit{std::size_t{16} << 20U};
          if (!limit.set()) std::_Exit(3);
          for (unsigned int id = 1; id < 100'000'000U && refused == 0; ++id) {
            if (!murnel::register_context(id, "CTX", "", 4)) refused = id;
          }
        }
        bool const kept = murnel::is_log_level_enabled(1, 4) && murnel::is_log_level_enabled(refused - 1, 4);
        std::_Exit(refused > 1 && kept && !murnel::is_log_level_enabled(refused, 4) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
