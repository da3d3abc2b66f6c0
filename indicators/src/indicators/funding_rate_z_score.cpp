// FundingRateZScore: how many standard deviations the current funding rate lies from the mean
// of the last w rates.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

class FundingRateZScore final : public Indicator {
public:
    using Params = ParamList<Whole>;  // window
    ShiftedPowerSums<> rates;

    static std::expected<FundingRateZScore, IndicatorError> create(uint64_t window) {
        if (auto ok = check_period(window); !ok) return std::unexpected(ok.error());
        FundingRateZScore kind;
        kind.rates = ShiftedPowerSums<>(window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.derivatives) return std::nullopt;
        const double r = input.derivatives->funding_rate;
        rates.push(r);
        if (!rates.full()) return std::nullopt;
        // A window of one rate reads a variance of exactly 0, whatever residue the sums keep.
        const double var = rates.population_variance();
        if (var == 0.0) return 0.0;
        return only_finite((r - rates.mean()) / std::sqrt(var));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(rates.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FundingRateZScore)
