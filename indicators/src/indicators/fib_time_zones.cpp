// FibTimeZones: whether the current candle lies a Fibonacci number of candles after the newest pivot.
#include "kind.hpp"
#include "tarvex/indicators/swing_levels.hpp"

namespace tarvex::indicators {

class FibTimeZones final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr std::array<std::string_view, 2> NAMES{"on_zone", "bars_to_next"};
    SwingLevels<2> swing{2, 1, NAMES};

    static std::expected<FibTimeZones, IndicatorError> create() { return FibTimeZones{}; }

    // The zones are d = 1, 2, 3, 5, 8, ... candles after the newest pivot's candle.
    static std::array<double, 2> levels_of(const SwingTracker& tracker) {
        const uint64_t d = tracker.now() - tracker.pivots().back().bar;
        uint64_t a = 1, b = 2;
        bool on_zone = a == d;
        while (b <= d) {
            const uint64_t next = a + b;
            a = b;
            b = next;
            on_zone = on_zone || a == d;
        }
        return {on_zone ? 1.0 : 0.0, static_cast<double>(b - d)};
    }

    std::optional<double> update(const IndicatorInput& input) override { return swing.update(input, &levels_of); }
    IndicatorOutputs outputs() const override { return swing.levels.view(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FibTimeZones)
