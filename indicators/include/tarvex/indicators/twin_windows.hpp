#pragma once
// Two windows of one length filled side by side, as the DeMark oscillators keep a quantity and
// the measure it is compared with (highs and lows pushed apart, pressure and volume, a range
// expansion and its size). Both are summed afresh, oldest first from -0.0, whenever they are
// read, so no running sum carries residue from values that have left.
#include <cstdint>
#include <expected>
#include <utility>

#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class TwinWindows {
public:
    // The period rule on the length, then two empty windows with room for it.
    static std::expected<TwinWindows, IndicatorError> create(uint64_t period) {
        auto first = make_window<double>(period);
        if (!first) return std::unexpected(first.error());
        TwinWindows out;
        out.first_ = std::move(*first);
        out.second_ = Ring<double>(period);
        out.period_ = period;
        return out;
    }

    // Adds one value to each window, first dropping the oldest pair when they are full; true
    // once they hold `period` values.
    bool push(double first, double second) {
        if (first_.full()) {
            first_.pop();
            second_.pop();
        }
        first_.push(first);
        second_.push(second);
        return first_.full();
    }

    double first_sum() const { return sum_from_negative_zero(first_); }
    double second_sum() const { return sum_from_negative_zero(second_); }
    double first_mean() const { return first_sum() / static_cast<double>(period_); }
    double second_mean() const { return second_sum() / static_cast<double>(period_); }
    uint64_t period() const { return period_; }

private:
    Ring<double> first_;
    Ring<double> second_;
    uint64_t period_ = 0;
};

}  // namespace tarvex::indicators
