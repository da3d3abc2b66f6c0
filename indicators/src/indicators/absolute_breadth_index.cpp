// AbsoluteBreadthIndex: how far advancing and declining markets differ in number, |A - D|.
#include "kind.hpp"
#include "tarvex/indicators/breadth_counts.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Declares no fields of its own, so each value comes from the cross-section of one input alone.
class AbsoluteBreadthIndex final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<AbsoluteBreadthIndex, IndicatorError> create() { return AbsoluteBreadthIndex{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        // Without a cross-section there is no value, which differs from a zero for equal counts.
        if (!input.cross_section) return std::nullopt;
        const BreadthCounts c = count_breadth(input.cross_section->rows);
        // The sign is dropped: 30 advancing against 45 declining gives 15, and so does the
        // reverse.
        return std::fabs(count_difference(c.advancing, c.declining));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AbsoluteBreadthIndex)
