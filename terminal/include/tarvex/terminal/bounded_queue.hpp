#pragma once
// A queue of fixed capacity whose storage is allocated once, when it is made. Pushing onto a
// full queue drops the oldest element first, so the steady path never allocates. Index 0 is
// the oldest element held.
#include <cstddef>
#include <vector>

namespace tarvex::terminal {

template <class T>
class BoundedQueue {
public:
    BoundedQueue() = default;
    explicit BoundedQueue(size_t capacity) : slots_(capacity) {}

    size_t capacity() const { return slots_.size(); }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    const T& operator[](size_t i) const { return slots_[wrap(head_ + i)]; }
    const T& back() const { return slots_[wrap(head_ + count_ - 1)]; }

    // Appends at the newest end; a full queue first drops its oldest element. A queue made
    // without capacity keeps nothing.
    void push(const T& value) {
        if (slots_.empty()) return;
        if (count_ == slots_.size()) {
            slots_[head_] = value;  // the oldest slot becomes the newest
            head_ = wrap(head_ + 1);
            return;
        }
        slots_[wrap(head_ + count_)] = value;
        ++count_;
    }

    // Forgets every element; the storage stays reserved.
    void clear() {
        head_ = 0;
        count_ = 0;
    }

    // Calls f with the newest n elements (all when fewer are held), oldest first.
    template <class F>
    void for_each_newest(size_t n, F&& f) const {
        const size_t take = n < count_ ? n : count_;
        for (size_t i = count_ - take; i < count_; ++i) f((*this)[i]);
    }

private:
    size_t wrap(size_t i) const { return i >= slots_.size() ? i - slots_.size() : i; }

    std::vector<T> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace tarvex::terminal
