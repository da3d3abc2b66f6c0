// AdvanceDecline: the advance-decline line, the running sum of advancing less declining markets.
#include "kind.hpp"
#include "tarvex/indicators/breadth_counts.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Counts the rising and falling rows of each cross-section and adds the difference to a total kept
// between updates. The value is the total itself, so it depends on where the series began, and an
// input without a cross-section leaves it alone.
class AdvanceDecline final : public Indicator {
public:
    using Params = ParamList<>;
    double line = 0.0;

    static std::expected<AdvanceDecline, IndicatorError> create() { return AdvanceDecline{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.cross_section) return std::nullopt;
        const BreadthCounts c = count_breadth(input.cross_section->rows);
        // With 12 advancing and 15 declining the line falls by 3.
        line = line + count_difference(c.advancing, c.declining);
        return only_finite(line);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AdvanceDecline)
