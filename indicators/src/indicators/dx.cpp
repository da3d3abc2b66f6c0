// Dx: the directional index, how far apart +DI and -DI stand as a percentage of their sum.
#include "kind.hpp"
#include "tarvex/indicators/directional_movement.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Each candle is turned into directional terms, which smoothed accumulates over the period. The
// smoothed sums then become the two directional indicators, and those become one index. Inputs
// without a candle change nothing.
class Dx final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    SmoothedDirectional<3> smoothed;  // +DM, -DM, true range

    static std::expected<Dx, IndicatorError> create(uint64_t n) {
        auto smoothed = SmoothedDirectional<3>::create(n);
        if (!smoothed) return std::unexpected(smoothed.error());
        Dx dx;
        dx.smoothed = *smoothed;
        return dx;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        // The order chosen here is the order in which the sums come back, so the unpacking below
        // must keep to it.
        const auto* sums = smoothed.step(*input.candle, [](const DirectionalTerms& t) {
            return std::array{t.plus_dm, t.minus_dm, t.true_range};
        });
        if (!sums) return std::nullopt;
        const auto [plus_dm, minus_dm, true_range] = *sums;
        // With +DI at 30 and -DI at 10 the index is 50, their difference of 20 over their sum of
        // 40.
        return only_finite(directional_index(directional_indicators(plus_dm, minus_dm, true_range)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The terms compare a candle with the one before it, which costs one candle beyond the period.
    size_t warmup() const override { return slots::window_plus_one_warmup(smoothed.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Dx)
