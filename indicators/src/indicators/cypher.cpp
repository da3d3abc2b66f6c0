// Cypher: the harmonic pattern whose C extends XA and whose D retraces XC, both measured from X.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

// Feeds each input to a five-pivot swing tracker and tests the pivots it hands back, oldest first,
// against three ratio windows.
class Cypher final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<5> pattern;

    static std::expected<Cypher, IndicatorError> create() { return Cypher{}; }

    static bool matches(PatternPivots<5> p) {
        const double x = p[0].price, a = p[1].price, b = p[2].price, c = p[3].price, d = p[4].price;
        // Absolute ratios let one set of windows serve rising and falling shapes. With X 100, A
        // 200, B 150, C 230 and D 128.6 the ratios are 0.5, 1.3 and 0.78, so all three windows
        // hold.
        return in_window(std::fabs((b - a) / (a - x)), 0.382, 0.618) &&
               in_window(std::fabs((c - x) / (a - x)), 1.272, 1.414) &&
               in_window(std::fabs((d - c) / (c - x)), 0.74, 0.83);
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return pattern.update(input, [](PatternPivots<5> p) { return completion_signal(matches(p), p[4]); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<6>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Cypher)
