// NewPriceLines: -1.0 after n or more higher closes in a row, +1.0 after n or more lower ones,
// else 0.0.
#include "kind.hpp"

namespace tarvex::indicators {

// Compares each close with the one before it and counts the current run of rises or falls. A move
// one way resets the other count, so at most one of them is above zero, and the answer is read
// from whichever has reached the threshold.
class NewPriceLines final : public Indicator {
public:
    using Params = ParamList<Whole>;  // count
    std::optional<double> previous;
    uint64_t count = 0;
    uint64_t up_run = 0;
    uint64_t down_run = 0;

    static std::expected<NewPriceLines, IndicatorError> create(uint64_t count) {
        if (count < 2) return std::unexpected(IndicatorError::invalid_period("new price lines count must be >= 2"));
        if (count > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        NewPriceLines kind;
        kind.count = count;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double close = input.candle->close;
        // Stores the new close and hands back the old one in a single step, so the first candle is
        // remembered although it gives no answer.
        const std::optional<double> before = std::exchange(previous, close);
        if (!before) return std::nullopt;
        if (close > *before) {
            ++up_run;
            down_run = 0;
        } else if (close < *before) {
            ++down_run;
            up_run = 0;
        } else {
            // Reached by an equal close, and also by a NaN on either side, since both comparisons
            // are then false.
            up_run = down_run = 0;
        }
        // With count 3, closes 1, 2, 3, 4, 5 answer nothing, 0, 0, -1, -1.
        if (up_run >= count) return -1.0;
        return down_run >= count ? 1.0 : 0.0;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(NewPriceLines)
