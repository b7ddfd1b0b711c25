// kernel/stableList.h
#ifndef KERNEL_STABLELIST_H
#define KERNEL_STABLELIST_H

#include <array>
#include <cassert>
#include <cstddef>
#include <memory>
#include <utility>

namespace Toolbox {

// A list that only grows at the end and whose entries never move, like a
// deque, but that allocates nothing while it is empty: a feature structure
// without values (a register, a temporary) costs no allocation for them.
// Entries live in chunks of 8, 16, 32, ... default-constructed entries.
template <class T>
class StableList {
 public:
  StableList() = default;
  StableList(const StableList&) = delete;
  StableList& operator=(const StableList&) = delete;
  StableList(StableList&& other) noexcept { swap(other); }
  StableList& operator=(StableList&& other) noexcept {
    StableList fresh(std::move(other));
    swap(fresh);
    return *this;
  }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  T& operator[](std::size_t i) {
    assert(i < count_);
    return at(i);
  }
  const T& operator[](std::size_t i) const {
    assert(i < count_);
    return const_cast<StableList*>(this)->at(i);
  }

  void push_back(const T& v) {
    const std::size_t i = count_;
    const std::size_t k = chunkOf(i);
    assert(k < kChunks && "StableList is full");
    if (!chunks_[k]) chunks_[k] = std::make_unique<T[]>(kFirst << k);
    at(i) = v;
    ++count_;
  }

  // Drops every entry and gives back the memory.
  void clear() {
    for (auto& c : chunks_) c.reset();
    count_ = 0;
  }

  void swap(StableList& other) noexcept {
    chunks_.swap(other.chunks_);
    std::swap(count_, other.count_);
  }

 private:
  static constexpr std::size_t kFirst = 8;
  static constexpr std::size_t kChunks = 26;

  // Chunk k holds entries kFirst*(2^k - 1) up to kFirst*(2^(k+1) - 1).
  static std::size_t chunkOf(std::size_t i) {
    const unsigned long long j = i / kFirst + 1;
    return static_cast<std::size_t>(63 - __builtin_clzll(j));
  }
  T& at(std::size_t i) {
    const std::size_t k = chunkOf(i);
    return chunks_[k][i - kFirst * ((std::size_t{1} << k) - 1)];
  }

  std::array<std::unique_ptr<T[]>, kChunks> chunks_;
  std::size_t count_ = 0;
};

}  // namespace Toolbox

#endif  // KERNEL_STABLELIST_H
