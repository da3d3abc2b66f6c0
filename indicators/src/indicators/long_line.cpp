// LongLine: the colour of a candle longer than the mean range of the five candles before it,
// with a body of at least half its range.
#include "kind.hpp"
#include "tarvex/indicators/line_ranges.hpp"

namespace tarvex::indicators {

class LongLine final : public Indicator {
public:
    using Params = ParamList<>;
    LineRanges window;

    static std::expected<LongLine, IndicatorError> create() { return LongLine{}; }

    // The first value comes with the sixth candle, one after the warm-up the shared rule gives.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const CandleAnatomy k(*input.candle);
        const auto mean = window.push(k.range);
        if (!mean) return std::nullopt;
        return LineRanges::answer(k, k.range > *mean);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(window.period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(LongLine)
