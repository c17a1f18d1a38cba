/*
 * Turns a list of chunk sizes into running start positions, then uses them to map a flat byte
 * position to a chunk and an offset: by binary search for a jump, by a short walk for a single
 * step. The sums are computed once, when a buffer is built, and later move together with the chunk
 * list they describe. Memory is owned through the release function alone: heap buffers keep their
 * blocks in its captures, and a move hands it over, leaving the source nothing to release.
 */
#include "tovo/kiv/ipc/common/buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace tovo::kiv::ipc::common {
ORVA_IPC_COMMON_NAMESPACE {
  namespace detail {
  namespace {
  template <class Count>
  constexpr bool negative(Count count) noexcept {
    // Chunk sizes are signed or unsigned depending on the span flavour; only a signed one can be
    // negative.
    if constexpr (std::is_signed_v<Count>) {
      return count < 0;
    } else {
      return static_cast<void>(count), false;
    }
  }
  }  // namespace

  // Sizes 3, 0 and 2 give 0, 3, 3, 5. The leading 0 is there even without chunks, so the last
  // entry can always be read as the total.
  std::vector<std::int64_t> prefix_sums(Chunks const& chunks) {
    std::vector<std::int64_t> sums;
    sums.reserve(chunks.size() + 1);
    sums.push_back(0);
    std::int64_t total = 0;
    for (Chunk const& chunk : chunks) {
      auto const size = chunk.size();
      ORVA_EXPECTS(!negative(size));
      // Compared with the room left before adding, because the signed addition itself must not
      // overflow.
      ORVA_EXPECTS(static_cast<std::uint64_t>(size) <=
                   static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - total));
      total += static_cast<std::int64_t>(size);
      sums.push_back(total);
    }
    return sums;
  }

  void CachedIndex::set(std::int64_t const* sums, std::size_t chunk_count, std::int64_t position) noexcept {
    // The first start greater than the position ends the chunk that holds it; a position 0
    // takes the same road, so leading empty chunks are skipped.
    std::int64_t const* const past = std::upper_bound(sums, sums + chunk_count + 1, position);
    if (past == sums + chunk_count + 1) {  // the end, or beyond it
      chunk = chunk_count;
      offset = position >= sums[chunk_count] ? static_cast<std::size_t>(position - sums[chunk_count]) : 0;
      return;
    }
    if (past == sums) {  // before the start
      chunk = 0;
      offset = 0;
      return;
    }
    // With sums 0, 3, 3, 5, position 3 finds the 5 at index 3, hence chunk 2, offset 0; the empty
    // chunk 1 is passed over.
    chunk = static_cast<std::size_t>(past - sums) - 1;
    offset = static_cast<std::size_t>(position - sums[chunk]);
  }

  void CachedIndex::increment(std::int64_t const* sums, std::size_t chunk_count) noexcept {
    // Past the end only the offset grows, which matches what `set` yields for such positions.
    if (chunk >= chunk_count) {
      ++offset;
      return;
    }
    ++offset;
    // A loop, since several empty chunks may follow: with sums 0, 3, 3, 5, stepping from chunk 0,
    // offset 2 passes chunk 1 and stops at chunk 2, offset 0.
    while (chunk < chunk_count && static_cast<std::int64_t>(offset) >= sums[chunk + 1] - sums[chunk]) {
      offset = 0;
      ++chunk;
    }
  }

  }  // namespace detail

  Buffer::Buffer(Chunks chunks, std::function<void()> release)
      : chunks_{std::move(chunks)}, release_{std::move(release)}, sums_{detail::prefix_sums(chunks_)} {
    size_ = static_cast<std::size_t>(sums_.back());
  }

  Buffer::Buffer(Buffer && other) noexcept
      : chunks_{std::move(other.chunks_)},
        release_{std::exchange(other.release_, nullptr)},
        size_{std::exchange(other.size_, 0)},
        sums_{std::exchange(other.sums_, {0})} {
    other.chunks_.clear();
  }

  Buffer& Buffer::operator=(Buffer&& other) noexcept {
    if (this != &other) {
      // Must come before the members are replaced, or the old release function would be
      // overwritten without having run.
      release();
      chunks_ = std::move(other.chunks_);
      other.chunks_.clear();
      release_ = std::exchange(other.release_, nullptr);
      size_ = std::exchange(other.size_, 0);
      sums_ = std::exchange(other.sums_, {0});
    }
    return *this;
  }

  Buffer::~Buffer() { release(); }

  void Buffer::release() noexcept {
    // Emptying the member first means a second call finds nothing to run.
    std::function<void()> release = std::exchange(release_, nullptr);
    if (!release) return;
    try {
      release();
    } catch (...) {  // NOLINT(bugprone-empty-catch): a release failure must not stop the destruction
    }
  }

  namespace {
  using Block = std::shared_ptr<unsigned char>;

  tovo::core::Result<Block, Allocation_error> allocate_block(Allocation_need const& need) {
    // The allocator's own rule, checked here so that no allocator is asked to break it.
    bool const acceptable =
        need.alignment != 0 && need.alignment % sizeof(void*) == 0 && (need.alignment & (need.alignment - 1)) == 0;
    if (!acceptable) return tovo::core::Result<Block, Allocation_error>{Allocation_error::invalid_argument};
    void* memory = nullptr;
    int const error = ::posix_memalign(&memory, need.alignment, need.size);
    if (error == EINVAL) return tovo::core::Result<Block, Allocation_error>{Allocation_error::invalid_argument};
    if (error != 0) return tovo::core::Result<Block, Allocation_error>{Allocation_error::out_of_memory};
    // Shared ownership makes the block copyable, which a lambda stored in std::function must be.
    return Block{static_cast<unsigned char*>(memory), [](unsigned char* p) { std::free(p); }};
  }

  detail::Chunk chunk_of(Block const& block, std::size_t size) {
    return detail::Chunk{block.get(), static_cast<detail::Chunk::size_type>(size)};
  }
  }  // namespace

  tovo::core::Result<Buffer, Allocation_error> allocate_heap(Allocation_need need) {
    auto block = allocate_block(need);
    if (!block) return tovo::core::Result<Buffer, Allocation_error>{block.Error()};
    detail::Chunks chunks{chunk_of(block.Value(), need.size)};
    // The call itself does nothing; the block is freed when the function object holding it is
    // destroyed.
    return Buffer{std::move(chunks), [held = std::move(block).Value()] { static_cast<void>(held); }};
  }

  tovo::core::Result<Buffer, Allocation_error> allocate_heap(std::vector<Allocation_need> const& needs) {
    std::vector<Block> blocks;
    blocks.reserve(needs.size());
    detail::Chunks chunks;
    chunks.reserve(needs.size());
    for (Allocation_need const& need : needs) {
      auto block = allocate_block(need);
      // Returning here destroys `blocks`, which frees the earlier allocations.
      if (!block) return tovo::core::Result<Buffer, Allocation_error>{block.Error()};
      chunks.push_back(chunk_of(block.Value(), need.size));
      blocks.push_back(std::move(block).Value());
    }
    return Buffer{std::move(chunks), [held = std::move(blocks)] { static_cast<void>(held); }};
  }

}  // ORVA_IPC_COMMON_NAMESPACE
}  // namespace tovo::kiv::ipc::common
