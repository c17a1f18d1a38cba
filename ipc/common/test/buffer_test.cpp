/*
 * Checks how a Buffer presents separate chunks as one range of bytes, when it runs its release
 * action, and what allocate_heap gives on success and failure. Chunked builds buffers over a local
 * array whose values equal their positions, so a wrong value tells which byte was reached. The
 * replaced operator new serves the whole program but counts only in a thread that has switched
 * counting on.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#include "tovo/kiv/ipc/common/buffer.h"

// NOLINTBEGIN(bugprone-reserved-identifier): glibc's own allocator
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void __libc_free(void* p);
// NOLINTEND(bugprone-reserved-identifier)

namespace {
thread_local bool counting = false;
thread_local std::size_t allocations = 0;
}  // namespace

// Counts the allocations of this thread while `counting` is set.
void* operator new(std::size_t size) {
  if (counting) ++allocations;
  // A null result has to mean failure, so a request for zero bytes asks for one.
  if (void* p = __libc_malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc{};
}
// The replaced operator new takes its memory from glibc directly, and gives it back there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
#pragma GCC diagnostic pop

namespace {
using tovo::kiv::ipc::common::allocate_heap;
using tovo::kiv::ipc::common::Allocation_error;
using tovo::kiv::ipc::common::Allocation_need;
using tovo::kiv::ipc::common::Buffer;

Buffer::Chunk chunk(unsigned char* data, std::size_t size) {
  return Buffer::Chunk{data, static_cast<Buffer::Chunk::size_type>(size)};
}

// Chunks of the given sizes over one byte array holding 0, 1, 2, ...
struct Chunked {
  // The chunks point into this object's own array, so moving a Chunked would leave its buffer
  // pointing into the old object.
  explicit Chunked(std::vector<std::size_t> const& sizes) {
    std::size_t at = 0;
    Buffer::Chunks chunks;
    for (std::size_t size : sizes) {
      chunks.push_back(chunk(bytes.data() + at, size));
      at += size;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<unsigned char>(i);
    buffer = std::make_unique<Buffer>(std::move(chunks), nullptr);
  }
  std::array<unsigned char, 64> bytes{};
  std::unique_ptr<Buffer> buffer;
};

TEST(IpcBuffer, ReachesEveryByteByIndexAndByStepping) {
  // Empty chunks stand at the start, in the middle and at the end, since each place is a different
  // edge for stepping forwards and backwards.
  for (auto const& sizes :
       std::vector<std::vector<std::size_t>>{{2, 0, 3}, {0, 0, 2, 3}, {5}, {0, 5, 0}, {1, 1, 1, 1, 1}}) {
    Chunked c{sizes};
    Buffer const& b = *c.buffer;
    ASSERT_EQ(b.size_bytes(), 5U);
    auto it = b.begin();
    for (std::size_t i = 0; i < 5; ++i, ++it) {
      EXPECT_EQ(b[i], i) << "index " << i;
      EXPECT_EQ(*it, i) << "step " << i;
    }
    EXPECT_EQ(it, b.end());
    EXPECT_EQ(b.end() - b.begin(), 5);
    std::vector<unsigned char> reversed(b.rbegin(), b.rend());
    EXPECT_EQ(reversed, (std::vector<unsigned char>{4, 3, 2, 1, 0}));
  }
}

TEST(IpcBuffer, IndexingAndSteppingAllocateNothing) {
  Chunked c{{3, 0, 4, 1}};
  Buffer const& b = *c.buffer;
  unsigned sum = 0;
  counting = true;
  allocations = 0;
  for (std::size_t i = 0; i < b.size_bytes(); ++i)
    sum += b[i];
  for (unsigned char const byte : b)
    sum += byte;  // steps an iterator
  for (auto it = b.crbegin(); it != b.crend(); ++it)
    sum += *it;
  // Counting ends before the checks, so that nothing the test framework allocates is included.
  counting = false;
  EXPECT_EQ(allocations, 0U);
  // The eight bytes 0 to 7 add up to 28, and the three passes give 84.
  EXPECT_EQ(sum, 3U * (0 + 1 + 2 + 3 + 4 + 5 + 6 + 7));
}

TEST(IpcBuffer, SteppingOverAnEmptyChunkLandsOnTheNextChunk) {
  Chunked c{{2, 0, 3}};
  // Stands on the last byte of chunk 0, so the next step has to pass over the empty chunk 1.
  auto it = c.buffer->begin() + 1;
  ++it;
  EXPECT_EQ(it.cached_index().chunk, 2U);
  EXPECT_EQ(it.cached_index().offset, 0U);
  EXPECT_EQ(&*it, c.bytes.data() + 2);
}

TEST(IpcBuffer, BufferOfEmptyChunksOrNoneIsAnEmptyRange) {
  Chunked empty_chunks{{0, 0}};
  EXPECT_TRUE(empty_chunks.buffer->empty());
  EXPECT_EQ(empty_chunks.buffer->begin(), empty_chunks.buffer->end());
  Buffer none{{}, nullptr};
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.begin(), none.end());
  EXPECT_EQ(none.cbegin(), none.cend());
}

TEST(IpcBuffer, ReleaseRunsOnceAndMayThrow) {
  int calls = 0;
  {
    Buffer a{{}, [&calls] { ++calls; }};
    Buffer b{std::move(a)};
    Buffer c{{}, nullptr};
    // The action has now gone through a move construction and a move assignment; all three buffers
    // die at the brace, yet it must run once.
    c = std::move(b);
  }
  EXPECT_EQ(calls, 1);
  // The exception is thrown while the buffer is destroyed and must not leave the destructor.
  EXPECT_NO_THROW({ Buffer thrower({}, [] { throw std::runtime_error{"release"}; }); });
}

TEST(IpcBuffer, IndexOutsideStopsTheProcess) {
  Chunked c{{2, 0, 3}};
  EXPECT_DEATH(static_cast<void>((*c.buffer)[5]), "index < size_");
}

TEST(IpcAllocateHeap, ReportsOutOfMemoryAfterFreeingTheBlocksMadeSoFar) {
  // The second need is too large to satisfy, and the third has a bad alignment. Getting
  // out_of_memory shows that the earlier failure is the one reported.
  auto const failed = allocate_heap(std::vector<Allocation_need>{{16, 16}, {~std::size_t{0} / 2, 16}, {16, 3}});
  EXPECT_EQ(failed.Error(), Allocation_error::out_of_memory);  // the leak checker sees the first block freed
}

TEST(IpcAllocateHeap, MakesAlignedChunksOrReportsTheFirstFailure) {
  auto one = allocate_heap(Allocation_need{100, 64});
  ASSERT_TRUE(one.HasValue());
  ASSERT_EQ(one.Value().chunks().size(), 1U);
  EXPECT_EQ(one.Value().size_bytes(), 100U);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(one.Value().chunks()[0].data()) % 64, 0U);
  one.Value()[99] = 7;  // writable to its last byte
  EXPECT_EQ(one.Value()[99], 7);

  // 0, 3, 12 and 24 are not powers of two; 4 is one, but is smaller than a 64-bit pointer.
  for (std::size_t alignment : {0, 3, 4, 12, 24}) {
    EXPECT_EQ(allocate_heap(Allocation_need{16, alignment}).Error(), Allocation_error::invalid_argument) << alignment;
  }
  EXPECT_EQ(allocate_heap(std::vector<Allocation_need>{{16, 16}, {16, 3}, {16, 16}}).Error(),
            Allocation_error::invalid_argument);

  // The need of zero bytes still gets its chunk: three chunks, with 3 + 0 + 5 = 8 bytes.
  auto many = allocate_heap(std::vector<Allocation_need>{{3, 8}, {0, 8}, {5, 16}});
  ASSERT_TRUE(many.HasValue());
  EXPECT_EQ(many.Value().chunks().size(), 3U);
  EXPECT_EQ(many.Value().size_bytes(), 8U);

  // No needs at all is a success with an empty buffer, not an error.
  auto none = allocate_heap(std::vector<Allocation_need>{});
  ASSERT_TRUE(none.HasValue());
  EXPECT_TRUE(none.Value().empty());
  EXPECT_TRUE(none.Value().chunks().empty());
}

}  // namespace
