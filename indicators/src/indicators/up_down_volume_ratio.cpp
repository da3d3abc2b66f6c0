// UpDownVolumeRatio: the volume of advancing markets per unit of declining volume.
#include "kind.hpp"
#include "tarvex/indicators/breadth_counts.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class UpDownVolumeRatio final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<UpDownVolumeRatio, IndicatorError> create() { return UpDownVolumeRatio{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.cross_section) return std::nullopt;
        // The guard treats a declining volume below 1 as 1 (a NaN sum too), so small volumes do
        // not read as a ratio of the sums.
        const BreadthVolumes v = sum_breadth_volumes(input.cross_section->rows);
        return only_finite(v.advancing / std::fmax(v.declining, 1.0));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(UpDownVolumeRatio)
