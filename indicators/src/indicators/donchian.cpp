// Donchian: the highest high and the lowest low of the last n candles, and their midpoint.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/window_extremes.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

// Each candle enters a window of n, and once that is full both extremes are read from it afresh
// and published with their midpoint. An input without a candle leaves the window as it was but
// still empties the outputs.
class Donchian final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    NamedOutputs<3> latest{{"upper", "middle", "lower"}};
    CandleWindow window;

    static std::expected<Donchian, IndicatorError> create(uint64_t n) {
        auto window = CandleWindow::create(n);
        if (!window) return std::unexpected(window.error());
        Donchian kind;
        kind.window = std::move(*window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Clearing comes before the early returns, so levels from an earlier candle never stay
        // visible after an update that gives no value.
        latest.clear();
        if (!input.candle) return std::nullopt;
        window.candles.push_evicting(*input.candle);
        if (!window.candles.full()) return std::nullopt;
        const double upper = highest(window.candles, &model::Candle::high);
        const double lower = lowest(window.candles, &model::Candle::low);
        // The order must match the names in latest. A high of 110 and a low of 100 publish 110,
        // 105, 100.
        return publish_if_finite(latest, {upper, midpoint(upper, lower), lower});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(window.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Donchian)
