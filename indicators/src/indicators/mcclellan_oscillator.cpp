// McClellanOscillator: the fast less the slow exponential average of the net advance ratio.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/mcclellan.hpp"

namespace tarvex::indicators {

// Counts the breadth of each cross-section and feeds it to the pair of averages, whose update
// returns their difference. Ticks without a cross-section leave the averages untouched.
class McClellanOscillator final : public Indicator {
public:
    using Params = ParamList<>;
    McClellanAverages averages;

    static std::expected<McClellanOscillator, IndicatorError> create() { return McClellanOscillator{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.cross_section) return std::nullopt;
        // The finite test covers only the value handed out; the averages have already moved on by
        // then.
        return only_finite(averages.update(count_breadth(input.cross_section->rows)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(McClellanOscillator)
