// AdvanceDeclineRatio: advancing per declining market, with no declines counting as one.
#include "kind.hpp"
#include "tarvex/indicators/breadth_counts.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Compares rising with falling rows inside a single cross-section. Nothing is kept between
// updates, so each value depends on its own input alone and the order of calls does not matter.
class AdvanceDeclineRatio final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<AdvanceDeclineRatio, IndicatorError> create() { return AdvanceDeclineRatio{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.cross_section) return std::nullopt;
        const BreadthCounts c = count_breadth(input.cross_section->rows);
        // The case of no declining rows is left to count_ratio, so no zero check is needed before
        // this call.
        return count_ratio(c.advancing, c.declining);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AdvanceDeclineRatio)
