// Trin: Arms' index: the advance-decline ratio over the up-down volume ratio.
#include "kind.hpp"
#include "tarvex/indicators/breadth_counts.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class Trin final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<Trin, IndicatorError> create() { return Trin{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.cross_section) return std::nullopt;
        // Volume sums below 1 count as 1 (a NaN sum too), as do no declines.
        const std::span<const CrossSectionRow> rows = input.cross_section->rows;
        const BreadthCounts c = count_breadth(rows);
        const BreadthVolumes v = sum_breadth_volumes(rows);
        return only_finite(count_ratio(c.advancing, c.declining) /
                            (std::fmax(v.advancing, 1.0) / std::fmax(v.declining, 1.0)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Trin)
