#pragma once
// A list of the newest values, newest first, with a maximum length: a new value goes to the
// front and, once the list is full, the oldest leaves at the back. h[0] is the newest value and
// h[k] the one k places before it. Each value is held twice, one capacity apart, so that the
// list is one contiguous run newest first however it has wrapped.
#include <array>
#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

namespace tarvex::indicators {

// N > 0 fixes the capacity in the type; N = 0 takes it at construction (a default-made list of
// that form holds nothing until one is assigned).
template <size_t N = 0>
class History {
public:
    History() = default;
    explicit History(size_t capacity) requires(N == 0) : slots_(2 * capacity), capacity_(capacity) {}

    void push(double x) {
        head_ = head_ == 0 ? capacity() - 1 : head_ - 1;
        slots_[head_] = x;
        slots_[head_ + capacity()] = x;
        if (size_ < capacity()) ++size_;
    }

    size_t capacity() const {
        if constexpr (N > 0) return N;
        else return capacity_;
    }
    size_t size() const { return size_; }
    bool full() const { return size_ == capacity(); }
    double operator[](size_t k) const { return slots_[head_ + k]; }
    // The values held, newest first.
    std::span<const double> newest_first() const { return {slots_.data() + head_, size_}; }

private:
    using Slots = std::conditional_t<(N > 0), std::array<double, 2 * N>, std::vector<double>>;
    Slots slots_{};
    size_t capacity_ = N;
    size_t head_ = 0;
    size_t size_ = 0;
};

}  // namespace tarvex::indicators
