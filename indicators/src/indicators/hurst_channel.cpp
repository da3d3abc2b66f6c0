// HurstChannel: the simple mean of the close with bands a multiple of the window's high-low
// range away.
#include "kind.hpp"
#include "tarvex/indicators/band_lines.hpp"
#include "tarvex/indicators/sma_kernel.hpp"
#include "tarvex/indicators/window_extremes.hpp"

namespace tarvex::indicators {

// Draws a channel around the simple mean of the close, its width taken from the highest high and
// lowest low of the same n candles. Each candle moves both windows together, and the three lines
// are published once the mean is ready.
class HurstChannel final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, mult
    NamedOutputs<3> latest{{"upper", "middle", "lower"}};
    HighLowWindow extremes;
    SmaState mean;
    double mult = 0.0;

    static std::expected<HurstChannel, IndicatorError> create(uint64_t n, double mult) {
        if (auto ok = check_multiplier(mult); !ok) return std::unexpected(ok.error());
        auto extremes = HighLowWindow::create(n);
        if (!extremes) return std::unexpected(extremes.error());
        HurstChannel kind;
        kind.extremes = std::move(*extremes);
        // Dereferenced without a check, so SmaState must accept every n that HighLowWindow has
        // just accepted.
        kind.mean = *SmaState::create(n);
        kind.mult = mult;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Cleared first, so an input that gives no value does not leave the previous bands on
        // show.
        latest.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        // Pushed before the mean is tested, so the extremes also fill during warmup.
        extremes.push(c.high, c.low);
        const auto m = sma_update(mean, c.close);
        if (!m) return std::nullopt;
        // With mult 0.5, high 12 and low 8 the offset is 2, so a mean of 10 gives bands at 12 and
        // 8.
        return publish_band(latest, *m, mult * (extremes.highest_high() - extremes.lowest_low()));
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(mean.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HurstChannel)
