// FractalChaosBands: the high of the latest confirmed fractal high and the low of the latest
// confirmed fractal low, a fractal being a candle strictly beyond the n candles on either side.
// A level is never forgotten: it holds until the next fractal of its side replaces it.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/window_pivots.hpp"

namespace tarvex::indicators {

class FractalChaosBands final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    NamedOutputs<2> latest{{"upper", "lower"}};
    std::optional<double> upper_level;
    std::optional<double> lower_level;
    Ring<model::Candle> window;  // the last 2n + 1 candles
    uint64_t period = 0;

    static std::expected<FractalChaosBands, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        FractalChaosBands kind;
        kind.window = Ring<model::Candle>(2 * n + 1);
        kind.period = n;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!input.candle) return std::nullopt;
        window.push_evicting(*input.candle);
        if (!window.full()) return std::nullopt;
        const WindowPivot centre = window_pivot(window, static_cast<size_t>(period));
        if (centre.high) upper_level = window[period].high;
        if (centre.low) lower_level = window[period].low;
        if (!upper_level || !lower_level) return std::nullopt;
        return publish_if_finite(latest, {*upper_level, *lower_level});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return static_cast<size_t>(2 * period + 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FractalChaosBands)
