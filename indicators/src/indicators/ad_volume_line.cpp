// AdVolumeLine: the running sum of advancing less declining volume.
#include "kind.hpp"
#include "tarvex/indicators/breadth_counts.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Carries one total from cross-section to cross-section: the rows of each are summed into
// advancing and declining volume, and the difference moves the total. An input without a
// cross-section gives no value and leaves the total as it was.
class AdVolumeLine final : public Indicator {
public:
    using Params = ParamList<>;
    double line = 0.0;

    static std::expected<AdVolumeLine, IndicatorError> create() { return AdVolumeLine{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.cross_section) return std::nullopt;
        const BreadthVolumes v = sum_breadth_volumes(input.cross_section->rows);
        // Advancing volume 500 against declining 300 lifts the line by 200.
        line = line + (v.advancing - v.declining);
        return only_finite(line);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AdVolumeLine)
