// Rwi: the random walk index, how far the newest high rises above (and the newest low falls below)
// the extremes of k - 1 candles before, against the distance sqrt(k) average true ranges that a
// random walk covers, at its largest over k = 2 to n; the value is the index of the highs.
#include "kind.hpp"
#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/named_outputs.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class Rwi final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period, at least 2
    struct Bar {
        double high = 0.0;
        double low = 0.0;
        double close = 0.0;
    };
    NamedOutputs<2> published{{"high", "low"}};
    Ring<Bar> candles;         // the last n
    Ring<double> true_ranges;  // of the newest n - 1 candles; the first candle's is never kept
    uint64_t n = 0;

    static std::expected<Rwi, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        if (n == 1) return std::unexpected(IndicatorError::invalid_period("RWI requires period >= 2"));
        Rwi rwi;
        rwi.candles = Ring<Bar>(n);
        rwi.true_ranges = Ring<double>(n - 1);
        rwi.n = n;
        return rwi;
    }

    // The average of the newest k - 1 true ranges grows by one older range per k, so one running
    // sum serves every k: linear in n, where summing each k's ranges anew would be quadratic. It
    // adds the ranges newest first; the sums differ from oldest-first ones only by rounding, and
    // not at all for k <= 3.
    std::optional<double> update(const IndicatorInput& input) override {
        published.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const std::optional<double> prev_close =
            candles.empty() ? std::nullopt : std::optional<double>(candles.back().close);
        const double tr = true_range(prev_close, c.high, c.low);
        candles.push_evicting({c.high, c.low, c.close});
        if (candles.size() >= 2) true_ranges.push_evicting(tr);
        if (!candles.full()) return std::nullopt;

        double best_high = 0.0;
        double best_low = 0.0;
        double sum = -0.0;
        for (uint64_t k = 2; k <= n; ++k) {
            // The candle k - 1 places before the newest, and the range that joins the sum, stand
            // at the same place n - k of their windows.
            const size_t at = static_cast<size_t>(n - k);
            sum += true_ranges[at];
            const double kd = static_cast<double>(k);
            const double scale = std::sqrt(kd) * (sum / (kd - 1.0));
            if (scale == 0.0) continue;
            const Bar& back = candles[at];
            const double up = (c.high - back.low) / scale;
            const double down = (back.high - c.low) / scale;
            if (up > best_high) best_high = up;
            if (down > best_low) best_low = down;
        }
        if (!std::isfinite(best_high) || !std::isfinite(best_low)) return std::nullopt;
        published.publish({best_high, best_low});
        return best_high;
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Rwi)
