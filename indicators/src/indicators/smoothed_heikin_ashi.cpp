// SmoothedHeikinAshi: the Heikin-Ashi candle of exponentially smoothed candle fields.
#include <array>

#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/heikin_ashi_bar.hpp"

namespace tarvex::indicators {

// Smooths the open, high, low and close of each candle in four separate averages, then builds a
// Heikin-Ashi bar from the smoothed values and the bar before it. The finished bar is both
// published and kept for the next candle, so candles must arrive in time order.
class SmoothedHeikinAshi final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    std::optional<HeikinAshiBar> previous;
    std::array<EmaStage, 4> averages{};  // open, high, low, close
    HeikinAshiOutputs published = heikin_ashi_outputs();
    uint64_t n = 0;

    static std::expected<SmoothedHeikinAshi, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        SmoothedHeikinAshi sha;
        sha.averages.fill(EmaStage::with_period(n));
        sha.n = n;
        return sha;
    }

    // Each average takes its field only when the field is finite; the bar needs all four.
    std::optional<double> update(const IndicatorInput& input) override {
        // Clearing first means that every early return below leaves no outputs from an earlier
        // candle.
        published.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const std::array<double, 4> fields = {c.open, c.high, c.low, c.close};
        std::array<double, 4> smoothed{};
        bool all = true;
        for (size_t i = 0; i < 4; ++i) {
            // The loop does not stop at a missing value, so the other averages still advance. With
            // a NaN high, open, low and close take their step and only the high average misses
            // one.
            const auto value = std::isfinite(fields[i]) ? ema_update(averages[i], fields[i]) : std::nullopt;
            all = all && value.has_value();
            if (value) smoothed[i] = *value;
        }
        if (!all) return std::nullopt;
        const HeikinAshiBar bar = heikin_ashi_bar(smoothed[0], smoothed[1], smoothed[2], smoothed[3], previous);
        // Stored only after the bar is built from the old one. A candle without four smoothed
        // values returns earlier and leaves the previous bar in place.
        previous = bar;
        return publish_heikin_ashi(published, bar);
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SmoothedHeikinAshi)
