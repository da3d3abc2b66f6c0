// ZigZag: each swing of the market as a reversal of the chosen fraction confirms it.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/swing_tracker.hpp"

namespace tarvex::indicators {

class ZigZag final : public Indicator {
public:
    using Params = ParamList<Real>;  // threshold
    static constexpr std::array<std::string_view, 2> NAMES{"swing", "direction"};
    SwingLegs legs{SwingTracker::THRESHOLD};
    NamedOutputs<2> swing{NAMES};

    // Any positive fraction below 1 passes, however small.
    static std::expected<ZigZag, IndicatorError> create(double threshold) {
        if (!(threshold > 0.0 && threshold < 1.0))
            return std::unexpected(
                IndicatorError::invalid_period("ZigZag threshold must be a finite fraction in (0, 1)"));
        ZigZag zig_zag;
        zig_zag.legs = SwingLegs(threshold);
        return zig_zag;
    }

    // Answers only on the candle that confirms a swing, and not when the swing's price is not finite.
    std::optional<double> update(const IndicatorInput& input) override {
        swing.clear();
        if (!input.candle) return std::nullopt;
        const auto pivot = legs.advance(input.candle->high, input.candle->low);
        if (!pivot) return std::nullopt;
        return publish_if_finite(swing, {pivot->price, pivot->direction});
    }
    IndicatorOutputs outputs() const override { return swing.view(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ZigZag)
