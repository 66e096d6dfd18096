#pragma once
// A buffer of trivially copyable elements taken from the C allocator and
// released on every path. It is sized once and never grows.

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>

namespace vemto {

// Memory from the C allocator for `bytes` bytes (at least 1), uninitialised;
// nothing when it cannot be had. Large blocks are asked to be backed by huge
// pages where the system has them: a table of a million entries otherwise
// costs thousands of page faults.
void* TakeMemory(size_t bytes);

// Gives back a block of TakeMemory(bytes) (nothing for a null block). A block
// of one huge page may be kept for the next request of that size, so that a
// job that takes many small tables in turn (a song after another) does not
// have the system clear a fresh page for each.
void GiveBackMemory(void* block, size_t bytes);

// For tests of the paths a refused request takes: the next `count` requests of
// TakeMemory for `fromBytes` bytes or more are refused.
void RefuseMemoryRequestsForTesting(size_t fromBytes, int count);

template <class T>
class CBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    CBuffer() = default;
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;
    CBuffer(CBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)) {}
    CBuffer& operator=(CBuffer&& other) noexcept {
        if (this != &other) {
            GiveBackMemory(data_, count_ * sizeof(T));
            data_ = std::exchange(other.data_, nullptr);
            count_ = std::exchange(other.count_, 0);
        }
        return *this;
    }
    ~CBuffer() { GiveBackMemory(data_, count_ * sizeof(T)); }

    // Takes room for exactly `count` elements; returns false (leaving the buffer empty) when the
    // allocator refuses. A request for no elements always succeeds.
    bool Allocate(size_t count) {
        *this = CBuffer();
        if (count == 0) return true;
        if (count > std::numeric_limits<size_t>::max() / sizeof(T)) return false;
        data_ = static_cast<T*>(TakeMemory(count * sizeof(T)));
        if (data_ == nullptr) return false;
        count_ = count;
        return true;
    }

    std::span<T> Span() { return {data_, count_}; }
    std::span<const T> Span() const { return {data_, count_}; }
    size_t Count() const { return count_; }

private:
    T* data_ = nullptr;
    size_t count_ = 0;
};

}  // namespace vemto
