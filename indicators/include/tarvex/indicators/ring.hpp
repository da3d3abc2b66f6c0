#pragma once
// A circular buffer of fixed capacity, allocated once when it is made. Values leave oldest
// first; index 0 is the oldest value held.
#include <cassert>
#include <cstddef>
#include <vector>

namespace tarvex::indicators {

template <class T>
class Ring {
public:
    Ring() = default;
    explicit Ring(size_t capacity) : slots_(capacity) {}

    size_t capacity() const { return slots_.size(); }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == slots_.size(); }

    const T& operator[](size_t i) const { return slots_[wrap(head_ + i)]; }
    const T& front() const { return slots_[head_]; }
    const T& back() const { return slots_[wrap(head_ + count_ - 1)]; }

    // Adds a value at the newest end; the ring must not be full.
    void push(const T& value) {
        assert(!full());
        slots_[wrap(head_ + count_)] = value;
        ++count_;
    }
    // Removes and returns the oldest value; the ring must not be empty.
    T pop() {
        assert(!empty());
        T out = slots_[head_];
        head_ = wrap(head_ + 1);
        --count_;
        return out;
    }
    // Removes and returns the newest value; the ring must not be empty.
    T pop_back() {
        assert(!empty());
        --count_;
        return slots_[wrap(head_ + count_)];
    }
    // Adds a value, first dropping the oldest when the ring is full.
    void push_evicting(const T& value) {
        if (full()) pop();
        push(value);
    }

    // Calls f with each value, oldest first.
    template <class F>
    void for_each(F&& f) const {
        size_t at = head_;
        for (size_t i = 0; i < count_; ++i) {
            f(slots_[at]);
            if (++at == slots_.size()) at = 0;
        }
    }

private:
    size_t wrap(size_t i) const { return i >= slots_.size() ? i - slots_.size() : i; }

    std::vector<T> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace tarvex::indicators
