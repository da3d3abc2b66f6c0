// DynamicMomentumIndex: a relative strength of the recent price changes over a length between 5
// and 30 that shortens as the deviation of the last 5 prices rises above its 10-value mean.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/flat_means.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

class DynamicMomentumIndex final : public Indicator {
public:
    using Params = ParamList<Whole>;  // base period
    static constexpr uint64_t DEVIATION_LENGTH = 5;
    static constexpr uint64_t DEVIATION_MEAN_LENGTH = 10;
    static constexpr uint64_t LONGEST = 30;
    static constexpr uint64_t SHORTEST = 5;

    std::optional<double> sd;       // of the last 5 prices
    ShiftedPowerSums<2> deviation;  // the last 5 prices about a shift moved to their mean every 5 pushes
    std::optional<double> previous;
    std::optional<double> sd_average;  // of the last 10 deviations
    Ring<double> changes;  // the last 30 one-step changes
    ExactSma sd_mean;
    uint64_t n = 0;

    static std::expected<DynamicMomentumIndex, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        DynamicMomentumIndex dmi;
        dmi.deviation = ShiftedPowerSums<2>(DEVIATION_LENGTH);
        dmi.changes = Ring<double>(LONGEST);
        dmi.sd_mean = *ExactSma::create(DEVIATION_MEAN_LENGTH);
        dmi.n = n;
        return dmi;
    }

    // n / (sd / sd_average) rounded half away from zero, within 5 to 30; 30 while either is not
    // above 0.
    uint64_t length() const {
        if (!(*sd > 0.0 && *sd_average > 0.0)) return LONGEST;
        const double td = std::round(static_cast<double>(n) / (*sd / *sd_average));
        if (!(td <= static_cast<double>(LONGEST))) return LONGEST;
        if (td < static_cast<double>(SHORTEST)) return SHORTEST;
        return static_cast<uint64_t>(td);
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        deviation.push(x);
        if (deviation.full()) {
            sd = std::sqrt(deviation.population_variance());
            sd_average = exact_sma_update(sd_mean, *sd);
        }
        if (const auto p = std::exchange(previous, x)) changes.push_evicting(x - *p);
        if (!sd || !sd_average || !changes.full()) return std::nullopt;
        const uint64_t td = length();
        double up = 0.0;
        double down = 0.0;
        // Adding +0.0 leaves either sum as it is, so every change can be added without a branch.
        for (size_t i = LONGEST - td; i < LONGEST; ++i) {
            const double change = changes[i];
            up = up + std::max(change, 0.0);
            down = down - std::min(change, 0.0);
        }
        if (up + down == 0.0) return 50.0;
        return only_finite((up / (up + down)) * 100.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(LONGEST + 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DynamicMomentumIndex)
