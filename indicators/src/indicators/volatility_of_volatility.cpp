// VolatilityOfVolatility: the sample deviation of the last w2 sample deviations of the last w1
// log returns.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/log_return_source.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

class VolatilityOfVolatility final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // returns window, vols window
    LogReturnSource source;
    ShiftedPowerSums<> returns;
    ShiftedPowerSums<> vols;

    // No MAX_PERIOD test: only direct construction reaches a length above the factory's limit.
    static std::expected<VolatilityOfVolatility, IndicatorError> create(uint64_t w1, uint64_t w2) {
        if (w1 == 0 || w2 == 0) return std::unexpected(IndicatorError::zero_period());
        if (w1 < 2 || w2 < 2)
            return std::unexpected(IndicatorError::invalid_period("vol-of-vol windows must both be >= 2"));
        VolatilityOfVolatility vov;
        vov.returns = ShiftedPowerSums<>(w1);
        vov.vols = ShiftedPowerSums<>(w2);
        return vov;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto r = source.next(input.price);
        if (!r) return std::nullopt;
        returns.push(*r);
        if (!returns.full()) return std::nullopt;
        vols.push(std::sqrt(returns.sample_variance()));
        if (!vols.full()) return std::nullopt;
        return only_finite(std::sqrt(vols.sample_variance()));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(returns.period() + vols.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(VolatilityOfVolatility)
