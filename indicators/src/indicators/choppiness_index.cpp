// ChoppinessIndex: how much of the sum of the last n true ranges the range of those n candles
// covers, on a log scale from 0 (a straight move) to 100 (no net range).
#include "kind.hpp"
#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/window_extremes.hpp"

namespace tarvex::indicators {

class ChoppinessIndex final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period, at least 2
    struct Bar {
        double true_range = 0.0;
        double high = 0.0;
        double low = 0.0;
    };
    std::optional<double> previous_close;
    Ring<Bar> window;  // the last n
    uint64_t n = 0;
    double log10_n = 0.0;
    double true_range_sum = 0.0;  // differences of prices, never formed anew

    // Below 2 (0 included) has its own text, before the maximum.
    static std::expected<ChoppinessIndex, IndicatorError> create(uint64_t n) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("choppiness index needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        ChoppinessIndex chop;
        chop.window = Ring<Bar>(n);
        chop.n = n;
        chop.log10_n = std::log10(static_cast<double>(n));
        return chop;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const double tr = true_range(std::exchange(previous_close, c.close), c.high, c.low);
        if (window.full()) true_range_sum = true_range_sum - window.pop().true_range;
        window.push({tr, c.high, c.low});
        true_range_sum = tr + true_range_sum;
        if (!window.full()) return std::nullopt;
        const auto [hh, ll] = window_extremes(window, [](const Bar& b) { return b.high; },
                                              [](const Bar& b) { return b.low; });
        const double range = hh - ll;
        if (range == 0.0) return 100.0;
        return only_finite((std::log10(true_range_sum / range) * 100.0) / log10_n);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ChoppinessIndex)
