// BetterVolume: classifies the candle against the n - 1 before it: 4 climax with churn, +3 or -3
// climax (by the body's direction), 2 churn, 1 low volume, 0 none.
#include "kind.hpp"
#include "tarvex/indicators/ring.hpp"

#include <algorithm>
#include <limits>

namespace tarvex::indicators {

class BetterVolume final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    struct Bar {
        double volume = 0.0;
        double volume_range = 0.0;      // volume * range
        bool has_range = false;         // range > 0
        double volume_per_range = 0.0;  // volume / range
    };
    Ring<Bar> bars;
    uint64_t n = 0;

    static std::expected<BetterVolume, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        BetterVolume bv;
        bv.bars = Ring<Bar>(n);
        bv.n = n;
        return bv;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const double range = c.high - c.low;
        const Bar bar{c.volume, c.volume * range, range > 0.0, c.volume / range};
        bars.push_evicting(bar);
        if (!bars.full()) return std::nullopt;
        constexpr double INF = std::numeric_limits<double>::infinity();
        double max_volume_range = -INF;
        double max_volume_per_range = -INF;
        double min_volume = INF;
        for (size_t i = 0; i + 1 < bars.size(); ++i) {
            const Bar& older = bars[i];
            // The extremes start infinite and never become NaN, so std::max and std::min (which keep
            // their first operand against a NaN) ignore a NaN as fmax and fmin do, without branches.
            max_volume_range = std::max(max_volume_range, older.volume_range);
            max_volume_per_range = std::max(max_volume_per_range, older.has_range ? older.volume_per_range : -INF);
            min_volume = std::min(min_volume, older.volume);
        }
        const bool climax = bar.volume_range > max_volume_range;
        const bool churn = bar.has_range && bar.volume_per_range > max_volume_per_range;
        if (climax && churn) return 4.0;
        if (climax) return c.close >= c.open ? 3.0 : -3.0;
        if (churn) return 2.0;
        if (bar.volume < min_volume) return 1.0;
        return 0.0;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(BetterVolume)
