#pragma once
// A monotonic queue of sequence numbers that finds the extreme of a sliding window in amortised
// constant time: every entry is pushed and removed once. The front is the candidate of the
// window's extreme; an entry that a newer one outranks can never become the front and leaves
// from the back.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvex::indicators {

class ExtremeQueue {
public:
    ExtremeQueue() = default;
    // Room for `capacity` entries: the window length.
    explicit ExtremeQueue(size_t capacity) : slots_(capacity) {}

    bool empty() const { return count_ == 0; }
    uint64_t front() const { return slots_[head_]; }

    // Removes from the front the entries older than `start`, the oldest sequence number still in
    // the window.
    void drop_before(uint64_t start) {
        while (count_ != 0 && slots_[head_] < start) {
            head_ = next(head_);
            --count_;
        }
    }
    // Removes from the back every entry that `outranked(entry)` calls beaten by the new one, then
    // appends `t`. The caller has dropped the entries that left the window, so there is room.
    template <class Outranked>
    void push(uint64_t t, Outranked outranked) {
        while (count_ != 0 && outranked(slots_[back_index()])) --count_;
        assert(count_ < slots_.size());
        slots_[wrap(head_ + count_)] = t;
        ++count_;
    }

private:
    size_t next(size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }
    size_t wrap(size_t i) const { return i >= slots_.size() ? i - slots_.size() : i; }
    size_t back_index() const { return wrap(head_ + count_ - 1); }

    std::vector<uint64_t> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace tarvex::indicators
