// Rvi: the relative vigor index, the sum of the last n smoothed candle bodies over the sum of the
// last n smoothed candle ranges, each smoothed with the weights 1, 2, 2, 1 over four candles.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class Rvi final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    static constexpr size_t BARS = 4;
    std::optional<double> last;
    Ring<std::pair<double, double>> bars{BARS};  // (close - open, high - low) of the last four candles
    // The smoothed bodies and ranges of the last n windows: never formed anew, so each reads
    // exactly 0 while it holds only zero terms.
    WindowSum numerator;
    WindowSum denominator;
    uint64_t n = 0;

    static std::expected<Rvi, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        Rvi rvi;
        rvi.numerator = WindowSum(n, WindowSum::NEVER);
        rvi.denominator = WindowSum(n, WindowSum::NEVER);
        rvi.n = n;
        return rvi;
    }

    static double smoothed(double e0, double e1, double e2, double e3) {
        return (e0 + ((e1 + e1) + ((e2 + e2) + e3))) / 6.0;
    }

    // While the range sum is not above 0 the last value repeats (none before the first).
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        bars.push_evicting({c.close - c.open, c.high - c.low});
        if (!bars.full()) return std::nullopt;
        numerator.push(smoothed(bars[0].first, bars[1].first, bars[2].first, bars[3].first));
        denominator.push(smoothed(bars[0].second, bars[1].second, bars[2].second, bars[3].second));
        if (!numerator.full()) return std::nullopt;
        const double range_sum = denominator.for_zero_test();
        if (range_sum > 0.0) last = numerator.for_zero_test() / range_sum;
        return only_finite(last);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(n + BARS - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Rvi)
