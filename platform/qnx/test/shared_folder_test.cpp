// Channels in a folder that other users may write to: links swapped in at a name, two
// attachers over one left-over, and a file that is no longer a channel's own.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "orva_test/temp_dir.h"
#include "support/link_swapper.h"
#include "tovo/core/detail/unique_fd.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os.h"

namespace {
using tovo::kiv::ipc::qnxmp::make_qnx_os_wrapper;
using tovo::kiv::ipc::qnxmp::Qnx_os_wrapper;
using Descriptor = tovo::core::detail::Unique_fd;

// At most sizeof sun_path bytes are copied. A path that fits takes its ending NUL along, as 20
// characters do with 21 bytes, and a longer one fills the array and is cut there.
sockaddr_un address_of(std::string const& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address.sun_path));
  return address;
}

// True when something listens at `path`. A socket file without a listener refuses the connection
// and a missing file fails too, so both give false. The probe's own connection ends when `fd` goes
// out of scope.
bool connectable(std::string const& path) {
  Descriptor fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  sockaddr_un const address = address_of(path);
  return ::connect(fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0;
}

// A socket file that nobody listens on, as a process that ended leaves it.
void leave_over(std::string const& path) {
  Descriptor fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  sockaddr_un const address = address_of(path);
  // Binding creates the file, and closing the descriptor does not remove it, which is what makes
  // it a left-over. The path must be free beforehand, since bind fails on an existing file.
  ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address), 0) << path;
}

struct QnxSharedFolder : ::testing::Test {
  orva_test::Temp_dir dir;
  std::string const folder = dir.file("channels");
  QnxSharedFolder() { std::filesystem::create_directory(folder); }

  // The socket file of a channel name, learnt from one attach.
  std::string file_of(std::string const& name) {
    // The channel is closed again on return, so the path is free for the caller to bind or fill.
    // The first socket found is returned, so no other channel may be attached in the folder
    // meanwhile.
    auto wrapper = make_qnx_os_wrapper(folder);
    auto channel = wrapper->create_rx_channel(name);
    EXPECT_TRUE(channel.HasValue());
    for (auto const& entry : std::filesystem::directory_iterator{folder}) {
      if (entry.is_socket()) return entry.path().string();
    }
    ADD_FAILURE() << "no socket file";
    return {};
  }
};

TEST_F(QnxSharedFolder, LinksSwappedInAtTheNameChangeNoOtherFile) {
  std::string const victim = dir.write("victim", "secret");
  ::chmod(victim.c_str(), 0600);
  std::string const before = orva_test::mode_and_owner(victim);
  std::string const path = file_of("public");
  auto const name = std::filesystem::path{path}.filename().string();
  auto wrapper = make_qnx_os_wrapper(folder);
  {
    orva_test::Link_swapper const swapper{dir.path(), folder, name, victim};
    // Whether an attach succeeds while links come and go does not matter, so its result is
    // dropped. The loop stops at the first change of the victim, and the comparison after it then
    // fails.
    for (int round = 0; round < 1000 && orva_test::mode_and_owner(victim) == before; ++round) {
      static_cast<void>(wrapper->create_rx_channel("public"));
    }
  }
  EXPECT_EQ(orva_test::mode_and_owner(victim), before);
}

TEST_F(QnxSharedFolder, TwoAttachersOverALeftOverNeverBothHoldTheName) {
  std::string const path = file_of("contested");
  int both = 0;
  int unreachable = 0;
  for (int round = 0; round < 400; ++round) {
    leave_over(path);
    // Three pipes set the order: `go` releases both children together, `told` carries each one's
    // outcome, and `hold` keeps them alive until the parent closes its end.
    int go[2];
    int told[2];
    int hold[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(told), 0);
    ASSERT_EQ(::pipe(hold), 0);
    pid_t children[2];
    for (pid_t& child : children) {
      child = ::fork();
      // Only the parent goes round the loop again. The child runs on below and leaves by _exit, so
      // it never forks a sibling.
      if (child != 0) continue;
      ::close(go[1]);
      ::close(told[0]);
      ::close(hold[1]);
      auto wrapper = make_qnx_os_wrapper(folder);
      char byte = 0;
      static_cast<void>(::read(go[0], &byte, 1));
      auto channel = wrapper->create_rx_channel("contested");
      byte = channel.HasValue() ? 'y' : 'n';
      static_cast<void>(::write(told[1], &byte, 1));
      static_cast<void>(::read(hold[0], &byte, 1));  // holds the channel until the parent has looked
      ::_exit(0);
    }
    ::close(go[0]);
    ::close(told[1]);
    ::close(hold[0]);
    char const start[2] = {'g', 'g'};
    ASSERT_EQ(::write(go[1], start, 2), 2);
    int attached = 0;
    for (int child = 0; child < 2; ++child) {
      char byte = 0;
      ASSERT_EQ(::read(told[0], &byte, 1), 1);
      attached += byte == 'y' ? 1 : 0;
    }
    if (attached == 2) ++both;
    // A lone winner must also be reachable: an attacher that lost but removed or replaced the
    // winner's file would be counted here.
    if (attached == 1 && !connectable(path)) ++unreachable;
    ::close(hold[1]);  // both children end
    ::close(go[1]);
    ::close(told[0]);
    for (pid_t const child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
    }
    // The children leave by _exit, which runs no destructors, so a winner's file is still there
    // and would make the next round's bind fail.
    std::filesystem::remove(path);
  }
  EXPECT_EQ(both, 0);
  EXPECT_EQ(unreachable, 0);
}

TEST_F(QnxSharedFolder, ClosingAChannelRemovesOnlyItsOwnFile) {
  std::string const path = file_of("moved on");
  auto first = make_qnx_os_wrapper(folder);
  auto second = make_qnx_os_wrapper(folder);
  // Held in an optional so that the channel can be closed at a chosen moment, after the successor
  // has taken the name.
  std::optional<decltype(first->create_rx_channel(""))> old_channel{first->create_rx_channel("moved on")};
  ASSERT_TRUE(old_channel->HasValue());
  std::filesystem::remove(path);  // someone removed it; a successor takes the name
  auto successor = second->create_rx_channel("moved on");
  ASSERT_TRUE(successor.HasValue());
  old_channel.reset();
  EXPECT_TRUE(connectable(path));
}

TEST_F(QnxSharedFolder, AReadOnlyFolderIsNotPermitted) {
  // A read-only file system of its own, in a mount namespace of its own.
  pid_t const child = ::fork();
  if (child == 0) {
    // The mounts are made private first, so that the tmpfs put over the folder does not spread to
    // the namespace of the parent. Exit code 77 tells the parent that this needs rights the test
    // does not have, and it skips.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", folder.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0) {
      ::_exit(77);
    }
    auto const attached = make_qnx_os_wrapper(folder)->create_rx_channel("read only");
    ::_exit(!attached.HasValue() && attached.Error() == tovo::kiv::ipc::qnxmp::Qnx_os_wrapper_error::permission_denied
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace could be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
