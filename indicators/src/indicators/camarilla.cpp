// Camarilla: the typical pivot and eight levels centred on the close.
#include "kind.hpp"
#include "tarvex/indicators/floor_pivots.hpp"

namespace tarvex::indicators {

// Computes nine price levels from the current candle alone and publishes them under fixed names.
// The first is the typical pivot; the other eight lie in pairs at equal distances above and below
// the close, so a candle whose high equals its low puts all eight on the close.
class Camarilla final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 9> NAMES{"pp", "r1", "r2", "r3", "r4", "s1", "s2", "s3", "s4"};
    NamedOutputs<9> levels{NAMES};

    static std::expected<Camarilla, IndicatorError> create() { return Camarilla{}; }

    static std::array<double, 9> levels_of(const model::Candle& c) {
        // High 112, low 100 and close 106 give k = 13.2 and offsets 1.1, 2.2, 3.3 and 6.6, so r1
        // is 107.1 and s4 is 99.4.
        const double k = 1.1 * (c.high - c.low);
        const double o1 = k / 12, o2 = k / 6, o3 = k * 0.25, o4 = k * 0.5;
        // Same order as NAMES.
        return {typical_pivot(c), c.close + o1, c.close + o2, c.close + o3, c.close + o4,
                c.close - o1,     c.close - o2, c.close - o3, c.close - o4};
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

TARVEX_KIND(Camarilla)
