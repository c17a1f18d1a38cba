#include "ara/log/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <numeric>

#include <cstring>

#include "fake_system.h"
#include "temp_dir.h"

namespace ara::log {
namespace {

using test::Bytes;

void log_one(OutputFile& sink, std::uint32_t handle, std::uint32_t value) {
  auto const ctx = test::context_word("CTX");
  sink.register_context(ctx, "CTX", "", LogLevel::kInfo);
  sink.log_start(ctx, handle, LogLevel::kInfo);
  sink.log_uint32(handle, value);
  sink.log_finish(handle);
}

TEST(FileSink, WritesRecordsBehindStorageHeadersWhenClosed) {
  test::Temp_dir dir;
  std::string const path = dir.write("APP1.dlt", "old contents");
  {
    OutputFile sink{path};
    EXPECT_TRUE(test::read_bytes(path).empty()) << "an existing file is truncated";
    sink.register_app("APP1", "");
    log_one(sink, 5, 1);
    log_one(sink, 6, 2);
  }
  auto const bytes = test::read_bytes(path);
  ASSERT_EQ(bytes.size(), 2U * (16U + 34U));
  Bytes const storage_header{'D', 'L', 'T', 0x01, 0x00, 0xf1, 0x53, 0x65, 0x40, 0xe2, 0x01, 0x00, 'E', 'C', 'U', '1'};
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), storage_header) << "1700000000 s and 123456 us";
  EXPECT_EQ(bytes[16], 0x3D);
  EXPECT_EQ(bytes[17], 0) << "the first record of this sink";
  EXPECT_EQ(bytes[16 + 18], 'A');
  EXPECT_EQ(Bytes(bytes.begin() + 50, bytes.begin() + 54), (Bytes{'D', 'L', 'T', 0x01}));
  EXPECT_EQ(bytes[50 + 17], 1) << "the second record's counter";
}

// A handle holds one message: a second start leaves it as it is, and arguments or a finish
// under a handle that was never started reach nothing.
TEST(FileSink, KeepsTheFirstMessageOfAHandleAndIgnoresUnknownHandles) {
  test::Temp_dir dir;
  std::string const path = dir.file("A.dlt");
  {
    OutputFile sink{path};
    auto const ctx = test::context_word("CTX");
    sink.register_context(ctx, "CTX", "", LogLevel::kVerbose);
    sink.log_start(ctx, 3, LogLevel::kInfo);
    sink.log_uint32(3, 1);
    sink.log_start(ctx, 3, LogLevel::kError);
    sink.log_uint32(3, 2);
    sink.log_uint32(4, 9);
    sink.log_finish(4);
    sink.log_finish(3);
  }
  auto const bytes = test::read_bytes(path);
  ASSERT_EQ(bytes.size(), 16U + 42U);
  EXPECT_EQ(bytes[16 + 16], 0x41) << "still the Info message";
  EXPECT_EQ(bytes[16 + 17], 2) << "both arguments in it";
  EXPECT_EQ(Bytes(bytes.begin() + 16 + 30, bytes.begin() + 16 + 34), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(Bytes(bytes.begin() + 16 + 38, bytes.end()), (Bytes{2, 0, 0, 0}));
}

// Twenty messages open at once on handles that all start their search at one place: those
// that find no free place nearby are kept aside, and each message still gets its own
// arguments, in order, however the others are filled and finished around it. A second
// round on the same handles reuses the places the first one gave back.
TEST(FileSink, KeepsManyOpenMessagesOnCrowdedHandlesApart) {
  constexpr std::uint32_t kOpen = 20;
  auto const ctx = test::context_word("CTX");
  test::Temp_dir dir;
  std::string const path = dir.file("A.dlt");
  {
    OutputFile sink{path};
    sink.register_context(ctx, "CTX", "", LogLevel::kInfo);
    for (int round = 0; round < 2; ++round) {
      for (std::uint32_t k = 1; k <= kOpen; ++k)
        sink.log_start(ctx, 64 * k, LogLevel::kInfo);
      for (std::uint32_t arg = 0; arg < 3; ++arg) {
        for (std::uint32_t k = 1; k <= kOpen; ++k)
          sink.log_uint32(64 * k, 100 * k + arg);
      }
      for (std::uint32_t k = kOpen; k >= 1; --k)
        sink.log_finish(64 * k);
      EXPECT_FALSE(sink.is_logstream_enabled(64)) << "a finished handle holds no message";
    }
  }
  auto const bytes = test::read_bytes(path);
  constexpr std::size_t kRecord = 16 + 50;  // three uint32 arguments
  std::size_t const records = std::size_t{2} * kOpen;
  ASSERT_EQ(bytes.size(), records * kRecord);
  for (std::size_t i = 0; i < records; ++i) {
    std::uint8_t const* record = bytes.data() + i * kRecord;
    auto const k = kOpen - static_cast<std::uint32_t>(i % kOpen);
    EXPECT_EQ(record[16 + 1], static_cast<std::uint8_t>(i)) << "counter of record " << i;
    for (std::uint32_t arg = 0; arg < 3; ++arg) {
      std::uint32_t value = 0;
      std::memcpy(&value, record + 16 + 30 + std::size_t{8} * arg, sizeof value);
      EXPECT_EQ(value, 100 * k + arg) << "record " << i << ", argument " << arg;
    }
  }
}

TEST(FileSink, BuffersRecordsUntilClosed) {
  test::Temp_dir dir;
  std::string const path = dir.file("A.dlt");
  OutputFile sink{path};
  log_one(sink, 1, 1);
  EXPECT_TRUE(test::read_bytes(path).empty());
  sink.close();
  EXPECT_EQ(test::read_bytes(path).size(), 50U);
  log_one(sink, 2, 2);
  sink.close();
  EXPECT_EQ(test::read_bytes(path).size(), 50U) << "after close, messages are discarded";
}

TEST(FileSink, ReportsAFileThatCannotBeOpenedAndGoesOn) {
  test::Temp_dir dir;
  ::testing::internal::CaptureStderr();
  OutputFile sink{dir.file("missing/A.dlt")};
  log_one(sink, 1, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Invalid output file location, opening the file failed\nlogging: " + dir.file("missing/A.dlt") +
                ": No such file or directory\n");
}

// With no descriptor free, the reason follows the line that says the file failed to open.
TEST(FileSinkDeathTest, SaysWhyWhenNoDescriptorIsFree) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's own checks need descriptors of their own";
#endif
  test::Temp_dir dir;
  std::string const path = dir.file("A.dlt");
  EXPECT_EXIT(
      {
        int const next = ::dup(STDERR_FILENO);
        ::close(next);
        rlimit none{};
        none.rlim_cur = static_cast<rlim_t>(next);
        none.rlim_max = none.rlim_cur;
        ::setrlimit(RLIMIT_NOFILE, &none);
        OutputFile sink{path};
        ::_exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^Invalid output file location, opening the file failed\nlogging: .*/A\\.dlt: Too many open files\n$");
}

TEST(FileSink, ReportsEachFailedWriteOnAFullDisk) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  OutputFile sink{"/dev/full"};
  ::testing::internal::CaptureStderr();
  for (std::uint32_t i = 1; i <= 1000; ++i)
    log_one(sink, i, i);  // more than one buffer's worth
  sink.close();
  std::string const errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("Error occured during stream output operation\n"), std::string::npos);
}

// A record longer than the buffer reaches the file at its finish, behind the records held
// before it: a crash then loses none of them.
TEST(FileSink, WritesARecordLongerThanItsBufferWholeAtItsFinish) {
  test::Temp_dir dir;
  std::string const path = dir.file("A.dlt");
  std::string const text(1390, 't');
  std::size_t const long_record = 16U + 26U + 30U * (4U + 2U + 1391U);
  {
    OutputFile sink{path};
    auto const ctx = test::context_word("CTX");
    sink.register_context(ctx, "CTX", "", LogLevel::kInfo);
    log_one(sink, 1, 1);
    sink.log_start(ctx, 2, LogLevel::kInfo);
    for (int i = 0; i < 30; ++i)
      sink.log_utf8_string(2, text.c_str());
    sink.log_finish(2);
    EXPECT_EQ(test::read_bytes(path).size(), 50U + long_record) << "written before the next record comes";
    log_one(sink, 3, 3);
  }
  std::vector<std::vector<std::uint8_t>> records;
  ASSERT_TRUE(test::read_records(path, records));
  ASSERT_EQ(records.size(), 3U);
  EXPECT_EQ(records[1].size(), 26U + 30U * (4U + 2U + 1391U)) << "more than the 32 KiB of the buffer";
  EXPECT_EQ(records[2][1], 2) << "in the order of their finishes";
}

// The file size limit, with SIGXFSZ at its default action: the records that fit below it are
// written, and the sink never writes across it (which would end the process); from then on
// records are dropped, also once the limit is raised again.
TEST(FileSink, KeepsOnlyWholeRecordsWhenTheDiskFillsAndDropsEveryLaterOne) {
  test::Temp_dir dir;
  std::string const path = dir.file("A.dlt");
  std::string const errors = dir.file("errors");
  EXPECT_EXIT(
      {
        int const err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        rlimit normal{};
        ::getrlimit(RLIMIT_FSIZE, &normal);
        rlimit full = normal;
        full.rlim_cur = 200 * 50 + 25;  // 200 records of 50 bytes and half a storage header
        std::signal(SIGXFSZ, SIG_DFL);
        ::setrlimit(RLIMIT_FSIZE, &full);
        OutputFile sink{path};
        for (std::uint32_t i = 0; i < 700; ++i)  // more than one buffer's worth
          log_one(sink, i + 1, i);
        ::setrlimit(RLIMIT_FSIZE, &normal);
        for (std::uint32_t i = 700; i < 710; ++i)
          log_one(sink, i + 1, i);
        sink.close();
        ::_exit(0);
      },
      ::testing::ExitedWithCode(0), "");

  std::vector<std::vector<std::uint8_t>> records;
  ASSERT_TRUE(test::read_records(path, records)) << "a record is cut";
  std::vector<std::uint32_t> values;
  for (auto const& record : records) {
    ASSERT_EQ(record.size(), 34U);
    std::uint32_t value = 0;
    std::memcpy(&value, record.data() + 30, sizeof value);
    EXPECT_EQ(record[1], static_cast<std::uint8_t>(value));
    values.push_back(value);
  }
  std::vector<std::uint32_t> expected(200);
  std::iota(expected.begin(), expected.end(), 0U);  // what reached the file whole before it filled
  EXPECT_EQ(values, expected) << "a failed write is sticky: nothing follows it, even when space returns";

  // The first write goes out when record 655 no longer fits the 32 KiB buffer of 50-byte
  // records; that finish and each one after it report the loss.
  std::ifstream in{errors};
  std::string line;
  std::size_t lines = 0;
  while (std::getline(in, line)) {
    EXPECT_EQ(line, "Error occured during stream output operation");
    ++lines;
  }
  EXPECT_EQ(lines, 710U - 655U);
}

TEST(StorageHeader, KeepsZeroTimesWhenTheClockFails) {
  test::fake_system().fail = true;
  Storage_header const header{"ECU9"};
  test::fake_system().fail = false;
  EXPECT_EQ(header.seconds, 0U);
  EXPECT_EQ(header.microseconds, 0);
  EXPECT_EQ(std::string(header.ecu, 4), "ECU9");
}

}  // namespace
}  // namespace ara::log
