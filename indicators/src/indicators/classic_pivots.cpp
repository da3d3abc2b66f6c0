// ClassicPivots: floor-trader pivot, resistances and supports from one candle.
#include "kind.hpp"
#include "tarvex/indicators/floor_pivots.hpp"

namespace tarvex::indicators {

// Seven levels are computed from a single candle, with no state carried between candles, and
// published under fixed names through the shared candle-level helper. The first reading therefore
// needs only one candle.
class ClassicPivots final : public Indicator {
public:
    using Params = ParamList<>;
    // The order must match the array returned by levels_of, since names and values are paired by
    // position.
    static constexpr std::array<std::string_view, 7> NAMES{"pp", "r1", "r2", "r3", "s1", "s2", "s3"};
    NamedOutputs<7> levels{NAMES};

    static std::expected<ClassicPivots, IndicatorError> create() { return ClassicPivots{}; }

    static std::array<double, 7> levels_of(const model::Candle& c) {
        // With high 12, low 9 and pivot 10 the range is 3: the resistances are 11, 13 and 14, the
        // supports 8, 7 and 5.
        const double p = typical_pivot(c), range = c.high - c.low;
        return {p,
                (p + p) - c.low,
                range + p,
                c.high + ((p - c.low) + (p - c.low)),
                (p + p) - c.high,
                p - range,
                c.low - ((c.high - p) + (c.high - p))};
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

TARVEX_KIND(ClassicPivots)
