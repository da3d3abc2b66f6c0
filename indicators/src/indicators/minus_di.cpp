// MinusDi: the directional indicator -DI, smoothed -DM as a percentage of the smoothed true range
// (0 while that range is 0).
#include "kind.hpp"
#include "tarvex/indicators/directional_movement.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Feeds each candle to a smoother that tracks two sums side by side, the downward movement and the
// true range, and turns the pair into a percentage once the smoother yields them. The smoother
// holds all the state; update only picks the terms and forms the ratio.
class MinusDi final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    SmoothedDirectional<2> smoothed;  // DM, true range

    static std::expected<MinusDi, IndicatorError> create(uint64_t n) {
        auto smoothed = SmoothedDirectional<2>::create(n);
        if (!smoothed) return std::unexpected(smoothed.error());
        MinusDi kind;
        kind.smoothed = *smoothed;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        // The order of this array fixes the order of the unpacking below. Both are doubles, so
        // swapping one without the other would still compile and invert the ratio.
        const auto* sums = smoothed.step(*input.candle, [](const DirectionalTerms& t) {
            return std::array{t.minus_dm, t.true_range};
        });
        if (!sums) return std::nullopt;
        const auto [dm, true_range] = *sums;
        // Only minus_di is read, so dm also fills the other movement argument. A dm of 3 over a
        // range of 12 gives 25.
        return only_finite(directional_indicators(dm, dm, true_range).minus_di);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(smoothed.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MinusDi)
