// HistoricalVolatility: the annualised sample deviation of the last n log returns, in percent.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/log_return_source.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

// Turns prices into log returns, keeps the last n of them in a rolling window and scales their
// sample deviation to a yearly percentage. A price that yields no return leaves the window as it
// was, and no value comes out until the window is full.
class HistoricalVolatility final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, periods per year
    LogReturnSource source;
    ShiftedPowerSums<> returns;
    uint64_t annualisation = 0;

    static std::expected<HistoricalVolatility, IndicatorError> create(uint64_t n, uint64_t annualisation) {
        if (n == 0 || annualisation == 0) return std::unexpected(IndicatorError::zero_period());
        // A sample variance divides by n - 1, which would be 0 for a single return.
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("historical volatility period must be >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        HistoricalVolatility hv;
        hv.returns = ShiftedPowerSums<>(n);
        hv.annualisation = annualisation;
        return hv;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto r = source.next(input.price);
        if (!r) return std::nullopt;
        returns.push(*r);
        if (!returns.full()) return std::nullopt;
        // Variance grows with time, so the deviation scales by the root: variance 0.0001 with 252
        // periods gives 0.01 * 15.87 * 100, about 15.87.
        return only_finite(std::sqrt(returns.sample_variance()) * std::sqrt(static_cast<double>(annualisation)) * 100.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // n returns need n + 1 prices.
    size_t warmup() const override { return slots::window_plus_one_warmup(returns.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HistoricalVolatility)
