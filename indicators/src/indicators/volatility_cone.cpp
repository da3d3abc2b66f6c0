// VolatilityCone: the sample deviation of the last w log returns of the close, and where it
// stands among the last L such deviations: their min, median and max, and its percentile.
#include "kind.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"
#include "tarvex/indicators/sorted_window.hpp"

#include <algorithm>
#include <array>

namespace tarvex::indicators {

class VolatilityCone final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // returns window, lookback of vols
    static constexpr std::array<std::string_view, 5> NAMES = {"current", "min", "median", "max", "percentile"};
    using Result = std::array<double, 5>;

    std::optional<double> prev_close;
    std::optional<Result> last;
    ShiftedPowerSums<> returns;
    SortedWindow vols;
    std::array<IndicatorOutput, 5> reported{};
    bool has_reported = false;

    // No MAX_PERIOD test: only direct construction reaches a length above the factory's limit.
    static std::expected<VolatilityCone, IndicatorError> create(uint64_t w, uint64_t lookback) {
        if (w == 0 || lookback == 0) return std::unexpected(IndicatorError::zero_period());
        if (w < 2 || lookback < 2)
            return std::unexpected(
                IndicatorError::invalid_period("volatility cone window and lookback must both be >= 2"));
        VolatilityCone cone;
        cone.returns = ShiftedPowerSums<>(w);
        cone.vols = SortedWindow(lookback);
        return cone;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double c = input.candle->close;
        // A close of zero or below only repeats the last result.
        if (c <= 0.0) {
            if (!last) return clear();
            return report(*last);
        }
        if (!prev_close) {
            prev_close = c;
            return clear();
        }
        const double r = std::log(c / *prev_close);
        prev_close = c;
        returns.push(r);
        if (!returns.full()) return clear();
        const double vol = std::sqrt(returns.sample_variance());
        // The sorted window holds finite values only.
        if (!std::isfinite(vol)) return clear();
        vols.push(vol);
        if (!vols.is_full()) return clear();
        const auto ascending = vols.sorted();
        const auto at_most = std::upper_bound(ascending.begin(), ascending.end(), vol) - ascending.begin();
        const double lookback = static_cast<double>(vols.capacity());
        last = Result{vol, vols.min(), vols.median(), vols.max(), static_cast<double>(at_most) / lookback * 100.0};
        return report(*last);
    }
    IndicatorOutputs outputs() const override {
        if (!has_reported) return slots::no_outputs();
        return reported;
    }
    size_t warmup() const override { return static_cast<size_t>(returns.period() + vols.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

private:
    std::optional<double> clear() {
        has_reported = false;
        return std::nullopt;
    }
    std::optional<double> report(const Result& result) {
        for (size_t i = 0; i < NAMES.size(); ++i) reported[i] = IndicatorOutput{NAMES[i], result[i]};
        has_reported = true;
        if (!std::ranges::all_of(result, [](double v) { return std::isfinite(v); })) return std::nullopt;
        return result[0];
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(VolatilityCone)
