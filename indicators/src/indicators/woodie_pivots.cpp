// WoodiePivots: floor pivots around a pivot that weights the close twice.
#include "kind.hpp"
#include "tarvex/indicators/floor_pivots.hpp"

namespace tarvex::indicators {

// The levels come from the candle rather than from input.price. update hands levels_of to the
// shared publisher, so all the arithmetic sits in that one function.
class WoodiePivots final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 5> NAMES{"pp", "r1", "r2", "s1", "s2"};
    NamedOutputs<5> levels{NAMES};

    static std::expected<WoodiePivots, IndicatorError> create() { return WoodiePivots{}; }

    static std::array<double, 5> levels_of(const model::Candle& c) {
        // With high 12, low 8 and close 11, w is (22 + 20) * 0.25 = 10.5 and range is 4.
        const double w = ((c.close + c.close) + (c.low + c.high)) * 0.25, range = c.high - c.low;
        // The order must match NAMES: for the same candle pp 10.5, r1 13, r2 14.5, s1 9, s2 6.5.
        return {w, (w + w) - c.low, range + w, (w + w) - c.high, w - range};
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return publish_candle_levels(levels, input, &levels_of);
    }
    IndicatorOutputs outputs() const override { return levels.view(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(WoodiePivots)
