// MidPrice: the midpoint of the highest high and the lowest low of the last n candles.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/window_extremes.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

// Gathers the last n candles and, when the window is full, answers halfway between the top and the
// bottom of the range they span. Whole candles are stored, so one window serves both extremes and
// the two always cover the same candles.
class MidPrice final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    CandleWindow window;

    static std::expected<MidPrice, IndicatorError> create(uint64_t n) {
        auto window = CandleWindow::create(n);
        if (!window) return std::unexpected(window.error());
        MidPrice m;
        m.window = std::move(*window);
        return m;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // An input without a candle leaves the window as it was and gives no answer, even when the
        // window is already full.
        if (!input.candle) return std::nullopt;
        window.candles.push_evicting(*input.candle);
        if (!window.candles.full()) return std::nullopt;
        // The two extremes may come from different candles: highs 10 and 12 with lows 7 and 9 give
        // 12 and 7, so 9.5.
        const auto [highest, lowest] = window_extremes(window.candles, [](const model::Candle& c) { return c.high; },
                                                       [](const model::Candle& c) { return c.low; });
        return only_finite(midpoint(highest, lowest));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MidPrice)
