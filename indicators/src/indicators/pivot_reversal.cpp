// PivotReversal: +1 when a close first breaks above the latest pivot high, -1 when one first
// breaks below the latest pivot low. A pivot has `left` candles before it and `right` after it.
#include "kind.hpp"
#include "tarvex/indicators/window_pivots.hpp"

namespace tarvex::indicators {

class PivotReversal final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // left, right
    Ring<model::Candle> window;
    std::optional<double> pivot_high;
    std::optional<double> pivot_low;
    std::optional<double> prev_close;
    uint64_t left = 0, right = 0;

    // No bound beyond the reader's: (1000000, 1000000) keeps two million candles.
    static std::expected<PivotReversal, IndicatorError> create(uint64_t left, uint64_t right) {
        if (left == 0 || right == 0) return std::unexpected(IndicatorError::zero_period());
        PivotReversal kind;
        kind.window = Ring<model::Candle>(left + right + 1);
        kind.left = left;
        kind.right = right;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double close = input.candle->close;
        window.push_evicting(*input.candle);
        if (!window.full()) {
            prev_close = close;
            return std::nullopt;
        }
        // The pivots found on this candle take part in this candle's test.
        const WindowPivot pivot = window_pivot(window, left);
        if (pivot.high) pivot_high = window[left].high;
        if (pivot.low) pivot_low = window[left].low;
        double value = 0.0;
        if (pivot_high && prev_close && close > *pivot_high && *prev_close <= *pivot_high) value = 1.0;
        if (pivot_low && prev_close && close < *pivot_low && *prev_close >= *pivot_low) value = -1.0;
        prev_close = close;
        return value;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(left + right + 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(PivotReversal)
