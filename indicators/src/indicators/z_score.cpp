// ZScore: how many population deviations the newest price lies from the mean of the last n.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

class ZScore final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    ShiftedPowerSums<> moments;

    static std::expected<ZScore, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        ZScore kind;
        kind.moments = ShiftedPowerSums<>(n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        // A price that is not finite is dropped before the push, so it takes no place in the
        // window and cannot spoil the running moments.
        if (!std::isfinite(x)) return std::nullopt;
        moments.push(x);
        if (!moments.full()) return std::nullopt;
        const double var = moments.population_variance();
        // A window of equal prices has no spread; answering 0 avoids the division 0 / 0.
        if (var == 0.0) return 0.0;
        // The newest price is itself part of the mean and variance. For 1, 2, 3 with n = 3 the
        // mean is 2 and the variance 2/3, so the score is 1 / 0.816, about 1.22.
        return only_finite((x - moments.mean()) / std::sqrt(var));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(moments.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ZScore)
