#pragma once
// The window of LongLine and ShortLine: the ranges of the last five candles, whose mean the
// current candle's range is compared with (the current range itself is not part of it).
#include <cstdint>
#include <optional>

#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/candle_anatomy.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/slots.hpp"

namespace tarvex::indicators {

struct LineRanges {
    Ring<double> ranges{slots::LINE_WINDOW};
    uint64_t period = slots::LINE_WINDOW;

    // The mean of the `period` ranges before this one, once that many are held; the range
    // enters the window either way.
    std::optional<double> push(double range) {
        if (ranges.size() < period) {
            ranges.push(range);
            return std::nullopt;
        }
        const double mean = sum_from_negative_zero(ranges) / static_cast<double>(period);
        ranges.pop();
        ranges.push(range);
        return mean;
    }

    // The candle's colour when its range passes the comparison with the mean and its body is
    // at least half the range, else 0. A candle with open = close is neither colour, so a flat
    // candle that passes (0 >= 0.5 * 0) still answers 0.
    static double answer(const CandleAnatomy& k, bool range_passes) {
        return range_passes && k.body_size >= 0.5 * k.range ? k.colour() : 0.0;
    }
};

}  // namespace tarvex::indicators
