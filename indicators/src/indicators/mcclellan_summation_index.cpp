// McClellanSummationIndex: the running sum of the McClellan oscillator.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/mcclellan.hpp"

namespace tarvex::indicators {

// Adds up the oscillator readings since the object was created, so the level depends on where the
// series began. Ticks without a cross-section change neither the sum nor the averages.
class McClellanSummationIndex final : public Indicator {
public:
    using Params = ParamList<>;
    double summation = 0.0;
    McClellanAverages averages;

    static std::expected<McClellanSummationIndex, IndicatorError> create() { return McClellanSummationIndex{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.cross_section) return std::nullopt;
        // Readings of 10, -4 and 5 give 10, 6 and 11. The sum has no window and no reset, so a NaN
        // reading would stay in it.
        summation = summation + averages.update(count_breadth(input.cross_section->rows));
        return only_finite(summation);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(McClellanSummationIndex)
