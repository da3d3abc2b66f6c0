// BullishPercentIndex: the percentage of markets whose point-and-figure chart is on a buy signal.
#include "kind.hpp"
#include "tarvex/indicators/breadth_counts.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class BullishPercentIndex final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<BullishPercentIndex, IndicatorError> create() { return BullishPercentIndex{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.cross_section) return std::nullopt;
        // An empty cross-section is 0 / 0 and answers nothing.
        const BreadthCounts c = count_breadth(input.cross_section->rows);
        return only_finite(static_cast<double>(c.pnf_buy) * 100.0 / static_cast<double>(c.rows));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(BullishPercentIndex)
