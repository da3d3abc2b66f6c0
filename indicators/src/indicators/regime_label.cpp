// RegimeLabel: the volatility regime of the price, -1 when the sample deviation of the last
// vol_period log returns lies below the lower quartile of its own last lookback values, +1 above
// the upper quartile, else 0.
#include "kind.hpp"
#include "tarvex/indicators/log_return_source.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"
#include "tarvex/indicators/sorted_window.hpp"

namespace tarvex::indicators {

class RegimeLabel final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // vol_period, lookback
    LogReturnSource source;
    ShiftedPowerSums<> returns;
    SortedWindow vol_window;

    static std::expected<RegimeLabel, IndicatorError> create(uint64_t vol_period, uint64_t lookback) {
        if (vol_period < 2) return std::unexpected(IndicatorError::invalid_period("regime label needs vol_period >= 2"));
        if (vol_period > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        if (lookback < 2) return std::unexpected(IndicatorError::invalid_period("regime label needs lookback >= 2"));
        if (lookback > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        RegimeLabel kind;
        kind.returns = ShiftedPowerSums<>(vol_period);
        kind.vol_window = SortedWindow(lookback);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto r = source.next(input.price);
        if (!r) return std::nullopt;
        returns.push(*r);
        if (!returns.full()) return std::nullopt;
        const double var = returns.sample_variance();
        const double vol = std::sqrt(var > 0.0 ? var : 0.0);
        // The sorted window holds finite values only: sums that overflowed answer nothing.
        if (std::isnan(var) || !std::isfinite(vol)) return std::nullopt;
        vol_window.push(vol);
        if (!vol_window.is_full()) return std::nullopt;
        if (vol < vol_window.quantile(0.25)) return -1.0;
        if (vol > vol_window.quantile(0.75)) return 1.0;
        return 0.0;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(returns.period() + vol_window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RegimeLabel)
