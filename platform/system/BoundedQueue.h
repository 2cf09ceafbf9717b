#pragma once
// A first-in first-out queue of a fixed number of places that many threads push to and pop from
// at once without a lock. Each end has a position that counts the pushes (or pops) so far; a
// thread claims the next position of its end with one atomic step and then works in the place the
// position falls on (position modulo the capacity) while the others claim further places. Every
// place has a sequence number that says whose turn it is: the pusher of position p may fill it
// when it reads p, the popper of p may empty it when it reads p + 1, and the popper hands it to
// the pusher of p + capacity. So no thread holds anything another must wait for, except in the
// few instructions between claiming a place and handing it on.
//
// The queue does not refuse: its callers count what it holds (the connection pool counts its
// waiting connections with its lent ones) and push only when there is room, pop only when there
// is an entry. A claimed place whose previous owner is still between claim and hand-over (it lost
// its processor there) is waited for, briefly spinning, then sleeping until the hand-over.
//
// T must be default-constructible and movable; a popped place keeps a moved-from T.

#include <atomic>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace tervane {

template <class T>
class TBoundedQueue {
 public:
  // A capacity of 0 is taken as 1.
  explicit TBoundedQueue(std::size_t capacity)
      : capacity_(capacity > 0 ? capacity : 1), places_(std::make_unique<TPlace[]>(capacity_)) {
    for (std::size_t i = 0; i < capacity_; ++i) places_[i].sequence.store(Sequence(i), std::memory_order_relaxed);
  }
  TBoundedQueue(const TBoundedQueue&) = delete;
  TBoundedQueue& operator=(const TBoundedQueue&) = delete;

  std::size_t Capacity() const { return capacity_; }

  // Appends the entry `make(position)` makes, where position is the count of pushes before this
  // one (a stamp callers may keep); returns the position. There must be room.
  template <class Make>
    requires std::convertible_to<std::invoke_result_t<Make&, std::uint64_t>, T>
  std::uint64_t Push(Make&& make) {
    const std::uint64_t position = tail_.fetch_add(1, std::memory_order_relaxed);
    TPlace& place = places_[PlaceOf(position)];
    WaitForTurn(place, Sequence(position));
    place.value = make(position);
    place.sequence.store(Sequence(position + 1), std::memory_order_release);
    place.sequence.notify_all();
    return position;
  }
  std::uint64_t Push(T value) {
    return Push([&](std::uint64_t) -> T&& { return std::move(value); });
  }

  // Removes the oldest entry. There must be one.
  T Pop() { return Take(head_.fetch_add(1, std::memory_order_relaxed)); }

  // Removes the oldest entry unless the head is at `place` (a position modulo the capacity, as
  // PlaceOf gives), where a caller that noted the tail stops. There must be an entry.
  std::optional<T> PopUnlessHeadAt(std::size_t place) {
    std::uint64_t position = head_.load(std::memory_order_relaxed);
    while (PlaceOf(position) != place) {
      if (head_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) return Take(position);
    }
    return std::nullopt;
  }

  // The count of pushes claimed so far, and the place (0 to capacity - 1) a position falls on.
  std::uint64_t PushCount() const { return tail_.load(std::memory_order_relaxed); }
  std::size_t PlaceOf(std::uint64_t position) const { return static_cast<std::size_t>(position % capacity_); }

 private:
  struct TPlace {
    // Only its low 32 bits: a place is never more than one turn behind the position that waits
    // for it, so they tell the turns apart.
    std::atomic<std::uint32_t> sequence{0};
    T value{};
  };

  static std::uint32_t Sequence(std::uint64_t position) { return static_cast<std::uint32_t>(position); }

  T Take(std::uint64_t position) {
    TPlace& place = places_[PlaceOf(position)];
    WaitForTurn(place, Sequence(position + 1));
    T value = std::move(place.value);
    place.sequence.store(Sequence(position + capacity_), std::memory_order_release);
    place.sequence.notify_all();
    return value;
  }

  // The previous owner of the place is between its claim and its hand-over: a few instructions,
  // unless it lost its processor there. Then spinning would only keep it off a processor longer:
  // the waiter sleeps until the hand-over wakes it.
  static void WaitForTurn(const TPlace& place, std::uint32_t turn) {
    for (int tries = 0; place.sequence.load(std::memory_order_acquire) != turn; ++tries) {
      if (tries < 200) {
        CpuRelax();
      } else {
        const std::uint32_t seen = place.sequence.load(std::memory_order_acquire);
        if (seen != turn) place.sequence.wait(seen, std::memory_order_acquire);
      }
    }
  }

  static void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  const std::size_t capacity_;
  const std::unique_ptr<TPlace[]> places_;
  // Each end on a line of its own: pushers and poppers do not slow each other.
  alignas(64) std::atomic<std::uint64_t> tail_{0};
  alignas(64) std::atomic<std::uint64_t> head_{0};
};

}  // namespace tervane
