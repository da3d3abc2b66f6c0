// MinusDm: Wilder's smoothed sum of -DM, the fall of the low below the previous low where it
// beats the rise of the high.
#include "kind.hpp"
#include "tarvex/indicators/directional_movement.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class MinusDm final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    SmoothedDirectional<1> smoothed;

    static std::expected<MinusDm, IndicatorError> create(uint64_t n) {
        auto smoothed = SmoothedDirectional<1>::create(n);
        if (!smoothed) return std::unexpected(smoothed.error());
        MinusDm kind;
        kind.smoothed = *smoothed;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const auto* sum = smoothed.step(*input.candle, [](const DirectionalTerms& t) { return std::array{t.minus_dm}; });
        if (!sum) return std::nullopt;
        return only_finite((*sum)[0]);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(smoothed.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MinusDm)
