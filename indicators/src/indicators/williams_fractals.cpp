// WilliamsFractals: a five-candle fractal, the middle candle's high above (or low below) the
// two candles on each side. The fractal belongs to the candle two before the current one.
#include "kind.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class WilliamsFractals final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr size_t WINDOW = 5;
    static constexpr size_t MIDDLE = WINDOW / 2;

    struct HighLow {
        double high = 0.0, low = 0.0;
    };
    Ring<HighLow> window{WINDOW};
    // The flagged sides of the newest fractal: "up" with the middle high, "down" with the middle low.
    std::array<IndicatorOutput, 2> flagged{};
    size_t flagged_count = 0;

    static std::expected<WilliamsFractals, IndicatorError> create() { return WilliamsFractals{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        flagged_count = 0;
        if (!input.candle) return std::nullopt;
        window.push_evicting({input.candle->high, input.candle->low});
        if (!window.full()) return std::nullopt;
        const HighLow middle = window[MIDDLE];
        bool up = true, down = true;
        for (size_t i = 0; i < WINDOW; ++i) {
            if (i == MIDDLE) continue;
            up = up && middle.high > window[i].high;
            down = down && middle.low < window[i].low;
        }
        if ((up && !std::isfinite(middle.high)) || (down && !std::isfinite(middle.low))) return std::nullopt;
        if (up) flagged[flagged_count++] = {"up", middle.high};
        if (down) flagged[flagged_count++] = {"down", middle.low};
        if (!up) return std::nullopt;
        return middle.high;
    }
    IndicatorOutputs outputs() const override { return IndicatorOutputs(flagged.data(), flagged_count); }
    size_t warmup() const override { return WINDOW; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(WilliamsFractals)
