#pragma once
// The last n prices against n fixed weights, the first weight for the oldest price; the weighted
// sum is formed anew at every input. SineWeightedMa and Alma read their windows this way. Each
// price is held twice, n slots apart, so that the window is one contiguous run oldest first.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace tarvex::indicators {

class WeightedWindow {
public:
    WeightedWindow() = default;
    // n = weights.size(), at least 1.
    explicit WeightedWindow(std::vector<double> weights)
        : weights_(std::move(weights)), slots_(2 * weights_.size()), n_(weights_.size()) {}

    // Adds a price, dropping the oldest once n are held.
    void push(double x) {
        slots_[next_] = x;
        slots_[next_ + n_] = x;
        if (++next_ == n_) next_ = 0;
        if (held_ < n_) ++held_;
    }
    bool full() const { return held_ == n_; }
    std::span<const double> weights() const { return weights_; }

    // The sum of price times weight, oldest first, from the signed zero the kind names; the
    // window must be full.
    double weighted_sum(double zero) const {
        const double* window = slots_.data() + next_;  // the oldest slot, once full
        double sum = zero;
        for (size_t i = 0; i < n_; ++i) sum += window[i] * weights_[i];
        return sum;
    }

private:
    std::vector<double> weights_;
    std::vector<double> slots_;
    size_t n_ = 0;
    size_t next_ = 0;  // the slot the next price takes; the oldest price's slot once full
    size_t held_ = 0;
};

}  // namespace tarvex::indicators
