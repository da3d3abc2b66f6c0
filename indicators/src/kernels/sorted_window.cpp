#include "tarvex/indicators/sorted_window.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

#include "tarvex/indicators/arithmetic.hpp"

namespace tarvex::indicators {

namespace sorted_window {

// Halving, so that the search touches log n values whatever their layout; `less(v)` says whether
// v lies before the position sought.
template <class Less>
size_t halving_search(std::span<const double> ascending, Less less) {
    if (ascending.empty()) return 0;
    size_t base = 0;
    size_t size = ascending.size();
    while (size > 1) {
        const size_t half = size / 2;
        const size_t mid = base + half;
        base = less(ascending[mid]) ? mid : base;  // a select, not a branch to mispredict
        size -= half;
    }
    return less(ascending[base]) ? base + 1 : base;
}

}  // namespace sorted_window

size_t lower_bound_by_key(std::span<const double> ascending, int64_t key) {
    return sorted_window::halving_search(ascending, [key](double v) { return total_order_key(v) < key; });
}

double interpolated_quantile(std::span<const double> s, double q) {
    const size_t n = s.size();
    if (n == 1) return s[0];
    const double h = q * static_cast<double>(n - 1);
    const double whole = std::floor(h);
    const size_t i = saturating_index(whole);
    if (i >= n - 1) return s[n - 1];
    return s[i] + (h - whole) * (s[i + 1] - s[i]);
}

double midpoint_median(std::span<const double> s) {
    const size_t n = s.size();
    if (n % 2 == 1) return s[n / 2];
    return midpoint(s[n / 2 - 1], s[n / 2]);
}

void median_abs_deviation(std::span<const double> s, double centre, std::vector<double>& scratch) {
    scratch.clear();
    const size_t split = sorted_window::halving_search(s, [centre](double v) { return v < centre; });
    // Left of the split the values only grow more distant from the centre going down, right of
    // it going up, so merging the two walks gives the deviations in ascending order.
    size_t left = split;
    size_t right = split;
    while (left > 0 && right < s.size()) {
        const double below = std::fabs(s[left - 1] - centre);
        const double above = std::fabs(s[right] - centre);
        if (total_order_key(below) <= total_order_key(above)) {
            scratch.push_back(below);
            --left;
        } else {
            scratch.push_back(above);
            ++right;
        }
    }
    for (; left > 0; --left) scratch.push_back(std::fabs(s[left - 1] - centre));
    for (; right < s.size(); ++right) scratch.push_back(std::fabs(s[right] - centre));
}

SortedWindow::SortedWindow(size_t capacity) : arrival_(capacity) { sorted_.reserve(capacity); }

void SortedWindow::push(double x) {
    const int64_t key = total_order_key(x);
    if (!arrival_.full()) {
        arrival_.push(x);
        const size_t at = lower_bound_by_key(sorted_, key);
        sorted_.insert(sorted_.begin() + static_cast<std::ptrdiff_t>(at), x);
        return;
    }
    assert(!arrival_.empty() && "window is full");
    const double oldest = arrival_.pop();
    arrival_.push(x);
    // Removing the oldest and inserting x is one move of the values between their two places: x
    // lands where its lower bound falls once the oldest has left.
    const size_t gone = lower_bound_by_key(sorted_, total_order_key(oldest));
    assert(gone < sorted_.size() && total_order_key(sorted_[gone]) == total_order_key(oldest));
    const size_t at = lower_bound_by_key(sorted_, key);
    const auto first = sorted_.begin();
    if (at > gone) {
        std::copy(first + static_cast<std::ptrdiff_t>(gone) + 1, first + static_cast<std::ptrdiff_t>(at),
                  first + static_cast<std::ptrdiff_t>(gone));
        sorted_[at - 1] = x;
    } else {
        std::copy_backward(first + static_cast<std::ptrdiff_t>(at), first + static_cast<std::ptrdiff_t>(gone),
                           first + static_cast<std::ptrdiff_t>(gone) + 1);
        sorted_[at] = x;
    }
}

void SortedWindow::push_unordered(double x) {
    arrival_.push_evicting(x);
    sorted_.clear();
}

void SortedWindow::restore_order() {
    sorted_.clear();
    arrival_.for_each([this](double v) { sorted_.push_back(v); });
    // Equal keys are identical bits, so an unstable sort, which needs no buffer, gives the order
    // a stable one would.
    std::sort(sorted_.begin(), sorted_.end(),
              [](double a, double b) { return total_order_key(a) < total_order_key(b); });
}

}  // namespace tarvex::indicators
