#pragma once
// Single-producer single-consumer ring buffer. The game thread and the mixer
// thread talk through two of these; neither side ever blocks or takes a lock,
// a full queue just says so and the producer keeps the item for later.
#include <array>
#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>

namespace studio {

template <typename T, size_t Capacity>
class SpscQueue {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");
    static_assert(std::is_trivially_copyable_v<T>, "items cross threads by copy");

public:
    // Producer side. False when the queue is full (nothing is written).
    bool push(const T& item) {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head - tailCache_ >= Capacity) {
            tailCache_ = tail_.load(std::memory_order_acquire);
            if (head - tailCache_ >= Capacity) return false;
        }
        slots_[head & (Capacity - 1)] = item;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Free slots as the producer sees them (never more than the truth).
    size_t freeSpace() {
        tailCache_ = tail_.load(std::memory_order_acquire);
        return Capacity - (head_.load(std::memory_order_relaxed) - tailCache_);
    }

    // Consumer side. False when empty.
    bool pop(T& out) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == headCache_) {
            headCache_ = head_.load(std::memory_order_acquire);
            if (tail == headCache_) return false;
        }
        out = slots_[tail & (Capacity - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    bool empty() const {
        return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire);
    }

private:
    static constexpr size_t kLine = 64;
    alignas(kLine) std::atomic<size_t> head_{0};
    alignas(kLine) size_t tailCache_ = 0;  // producer's copy of tail_
    alignas(kLine) std::atomic<size_t> tail_{0};
    alignas(kLine) size_t headCache_ = 0;  // consumer's copy of head_
    alignas(kLine) std::array<T, Capacity> slots_{};
};

}  // namespace studio
