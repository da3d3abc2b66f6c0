// WilliamsR: Williams %R, the distance of the close below the highest high of the last n candles
// as a share of their range, -100 to 0; -50 for a flat window.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/window_extremes.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class WilliamsR final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    CandleWindow window;

    static std::expected<WilliamsR, IndicatorError> create(uint64_t n) {
        auto window = CandleWindow::create(n);
        if (!window) return std::unexpected(window.error());
        WilliamsR w;
        w.window = std::move(*window);
        return w;
    }

    // A close at the highest high reads -0.0 (0 times -100).
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        window.candles.push_evicting(*input.candle);
        if (!window.candles.full()) return std::nullopt;
        const auto [hh, ll] = window_extremes(window.candles, [](const model::Candle& c) { return c.high; },
                                              [](const model::Candle& c) { return c.low; });
        if (hh - ll == 0.0) return -50.0;
        return only_finite(((hh - input.candle->close) * (-100.0)) / (hh - ll));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(WilliamsR)
