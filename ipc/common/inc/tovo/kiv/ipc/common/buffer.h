#pragma once
/// A message as a scatter/gather list of byte chunks that the buffer does not own, with one
/// release function that frees (or hands back) their memory when the buffer dies.
///
/// A buffer is moved, never copied, and used by one thread at a time; the release function
/// runs on the thread that destroys it, and an exception it throws is dropped. Iterators
/// present all chunks as one byte sequence; they stay valid while the buffer's chunk list
/// lives (moving the buffer keeps it) and the chunks' memory lives. Indexing and stepping
/// allocate nothing. Reading outside the buffer stops the process.

#include "tovo/kiv/ipc/common/flavour.h"  // first: it may give the core templates their flavour

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "tovo/core/expects.h"
#include "tovo/core/result.h"
#include "tovo/core/span.h"

namespace tovo::kiv::ipc::common {
ORVA_IPC_COMMON_NAMESPACE {
  namespace detail {
  using Chunk = tovo::core::Span<unsigned char, ORVA_IPC_COMMON_SPAN_EXTENT>;
  using Chunks = std::vector<Chunk>;

  /// Start positions of the chunks: one entry per chunk and a last one, the total size.
  std::vector<std::int64_t> prefix_sums(Chunks const& chunks);

  /// The chunk that holds a byte position, and the offset inside it.
  struct CachedIndex {
    std::size_t chunk{0};
    std::size_t offset{0};

    /// Finds the first chunk whose range holds `position`; empty chunks are skipped, and
    /// the end position lands on chunk index = chunk count, offset 0.
    void set(std::int64_t const* sums, std::size_t chunk_count, std::int64_t position) noexcept;
    /// The index of the next position, given the chunk sizes.
    void increment(std::int64_t const* sums, std::size_t chunk_count) noexcept;
  };

  template <class T>
  class BufferIterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::remove_const_t<T>;
    using difference_type = std::int64_t;
    using pointer = T*;
    using reference = T&;

    enum class IteratorPosition : std::uint8_t { start, end };

    BufferIterator() = default;
    BufferIterator(Chunk const* chunks, std::int64_t const* sums, std::size_t count, IteratorPosition where) noexcept
        : chunks_{chunks}, sums_{sums}, count_{count} {
      set_position(where == IteratorPosition::end ? sums_[count_] : 0);
    }
    /// A mutable iterator converts to a read-only one.
    template <class U, std::enable_if_t<std::is_same_v<U const, T> && !std::is_same_v<U, T>, int> = 0>
    BufferIterator(BufferIterator<U> const& other) noexcept
        : chunks_{other.chunks_},
          sums_{other.sums_},
          count_{other.count_},
          position_{other.position_},
          index_{other.index_} {}

    reference operator*() const { return get_element(); }
    reference operator[](difference_type n) const { return *(*this + n); }

    BufferIterator& operator++() noexcept {
      ++position_;
      index_.increment(sums_, count_);
      return *this;
    }
    BufferIterator operator++(int) noexcept {
      BufferIterator old{*this};
      ++*this;
      return old;
    }
    BufferIterator& operator--() noexcept { return *this -= 1; }
    BufferIterator operator--(int) noexcept {
      BufferIterator old{*this};
      --*this;
      return old;
    }
    BufferIterator& operator+=(difference_type n) noexcept {
      if (n == 1) return ++*this;
      set_position(position_ + n);
      return *this;
    }
    BufferIterator& operator-=(difference_type n) noexcept { return *this += -n; }
    friend BufferIterator operator+(BufferIterator it, difference_type n) noexcept { return it += n; }
    friend BufferIterator operator+(difference_type n, BufferIterator it) noexcept { return it += n; }
    friend BufferIterator operator-(BufferIterator it, difference_type n) noexcept { return it -= n; }
    friend difference_type operator-(BufferIterator const& a, BufferIterator const& b) noexcept {
      return a.position_ - b.position_;
    }

    // Iterators compare by position: the end reached by stepping and the end made by
    // `end` may cache different chunk indices.
    friend bool operator==(BufferIterator const& a, BufferIterator const& b) noexcept {
      return a.position_ == b.position_;
    }
    friend bool operator!=(BufferIterator const& a, BufferIterator const& b) noexcept { return !(a == b); }
    friend bool operator<(BufferIterator const& a, BufferIterator const& b) noexcept {
      return a.position_ < b.position_;
    }
    friend bool operator>(BufferIterator const& a, BufferIterator const& b) noexcept { return b < a; }
    friend bool operator<=(BufferIterator const& a, BufferIterator const& b) noexcept { return !(b < a); }
    friend bool operator>=(BufferIterator const& a, BufferIterator const& b) noexcept { return !(a < b); }

    std::int64_t position() const noexcept { return position_; }
    CachedIndex const& cached_index() const noexcept { return index_; }

   private:
    template <class U>
    friend class BufferIterator;

    reference get_element() const {
      ORVA_EXPECTS(index_.chunk < count_ && index_.offset < static_cast<std::size_t>(chunks_[index_.chunk].size()));
      return chunks_[index_.chunk].data()[index_.offset];
    }
    void set_position(std::int64_t position) noexcept {
      position_ = position;
      index_.set(sums_, count_, position);
    }

    Chunk const* chunks_{nullptr};
    std::int64_t const* sums_{nullptr};
    std::size_t count_{0};
    std::int64_t position_{0};
    CachedIndex index_{};
  };
  }  // namespace detail

  /// What one chunk of a new buffer needs: its size, then its alignment, in bytes.
  struct Allocation_need {
    std::size_t size;
    std::size_t alignment;
  };

  enum class Allocation_error : std::uint8_t {
    invalid_argument = 0,  ///< the alignment is not acceptable to the allocator
    out_of_memory = 1,
  };

  class Buffer {
   public:
    using Chunk = detail::Chunk;
    using Chunks = detail::Chunks;
    using iterator = detail::BufferIterator<unsigned char>;
    using const_iterator = detail::BufferIterator<unsigned char const>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    /// Takes both over. Chunk sizes must not be negative and their sum must fit a signed
    /// 64-bit count (checked: a violation stops the process).
    Buffer(Chunks chunks, std::function<void()> release);
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    Buffer(Buffer const&) = delete;
    Buffer& operator=(Buffer const&) = delete;
    /// Runs the release function once, dropping any exception it throws.
    ~Buffer();

    std::size_t size_bytes() const noexcept { return size_; }
    /// True when no byte is held, also when every chunk is empty.
    bool empty() const noexcept { return size_ == 0; }
    Chunks const& chunks() const noexcept { return chunks_; }

    iterator begin() const noexcept { return create_iterator<iterator>(iterator::IteratorPosition::start); }
    iterator end() const noexcept { return create_iterator<iterator>(iterator::IteratorPosition::end); }
    const_iterator cbegin() const noexcept {
      return create_iterator<const_iterator>(const_iterator::IteratorPosition::start);
    }
    const_iterator cend() const noexcept {
      return create_iterator<const_iterator>(const_iterator::IteratorPosition::end);
    }
    reverse_iterator rbegin() const noexcept { return reverse_iterator{end()}; }
    reverse_iterator rend() const noexcept { return reverse_iterator{begin()}; }
    const_reverse_iterator crbegin() const noexcept { return const_reverse_iterator{cend()}; }
    const_reverse_iterator crend() const noexcept { return const_reverse_iterator{cbegin()}; }

    /// The byte at `index`, which must be below `size_bytes`.
    unsigned char& operator[](std::size_t index) {
      ORVA_EXPECTS(index < size_);
      return begin()[static_cast<std::int64_t>(index)];
    }
    unsigned char const& operator[](std::size_t index) const {
      ORVA_EXPECTS(index < size_);
      return cbegin()[static_cast<std::int64_t>(index)];
    }

   private:
    template <class It>
    It create_iterator(typename It::IteratorPosition where) const noexcept {
      return It{chunks_.data(), sums_.data(), chunks_.size(), where};
    }
    void release() noexcept;

    Chunks chunks_;
    std::function<void()> release_;
    std::size_t size_{0};
    std::vector<std::int64_t> sums_;
  };

  /// A buffer of one chunk over a new heap block of the need's size and alignment, freed
  /// when the buffer is destroyed.
  tovo::core::Result<Buffer, Allocation_error> allocate_heap(Allocation_need need);
  /// A buffer of one chunk per need, in list order; at the first failure, the blocks made so
  /// far are freed and that error is returned. An empty list gives an empty buffer.
  tovo::core::Result<Buffer, Allocation_error> allocate_heap(std::vector<Allocation_need> const& needs);

}  // ORVA_IPC_COMMON_NAMESPACE
}  // namespace tovo::kiv::ipc::common
