// TripleTopBottom: three level tops or bottoms.
#include "kind.hpp"
#include "tarvex/indicators/swing_pattern.hpp"

namespace tarvex::indicators {

// Looks at five swing pivots and answers only when every second one, the first, third and fifth,
// sits at about the same price. The pattern member keeps the state between updates and is given
// signal, which depends on its pivots alone.
class TripleTopBottom final : public Indicator {
public:
    using Params = ParamList<>;
    SwingPattern<5> pattern;

    static std::expected<TripleTopBottom, IndicatorError> create() { return TripleTopBottom{}; }

    static double signal(PatternPivots<5> p) {
        // Neighbours are compared in a chain, so p[0] and p[4] are never tested against each other
        // directly. p[1] and p[3] play no part.
        return near_level(p[0].price, p[2].price) && near_level(p[2].price, p[4].price) ? top_or_bottom(p[4]) : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return pattern.update(input, &signal); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<6>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TripleTopBottom)
