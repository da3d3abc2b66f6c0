// CompositeProfile: the point of control of the volume profile over the last candles, with the
// centres of the highest and lowest bins of the value area around it.
#include <array>

#include "kind.hpp"
#include "tarvex/indicators/candle_profile.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

class CompositeProfile final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Real>;  // period, bins, value_area_pct
    ValueAreaWindow window;
    NamedOutputs<3> fields{{"poc", "vah", "val"}};

    // The same test on the share as ValueArea, reported as an invalid parameter.
    static std::expected<CompositeProfile, IndicatorError> create(uint64_t period, uint64_t bins,
                                                                  double value_area_pct) {
        auto window = ValueAreaWindow::create(period, bins, value_area_pct,
                                              IndicatorError::invalid_parameter("value_area_pct must be in (0, 1]"));
        if (!window) return std::unexpected(window.error());
        CompositeProfile kind;
        kind.window = std::move(*window);
        return kind;
    }

    // All three levels are bin centres; a flat window reads its one price for all three.
    std::optional<double> update(const IndicatorInput& input) override {
        fields.clear();
        if (!input.candle) return std::nullopt;
        const auto reading = window.step(*input.candle);
        if (!reading) return std::nullopt;
        const ProfileRange& r = reading->range;
        const ValueAreaSpan& area = reading->area;
        const std::array<double, 3> levels =
            r.flat ? std::array{r.lo, r.lo, r.lo} : std::array{r.centre(area.poc), r.centre(area.high), r.centre(area.low)};
        return publish_if_finite(fields, levels);
    }
    IndicatorOutputs outputs() const override { return fields.view(); }
    size_t warmup() const override { return slots::window_warmup(window.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(CompositeProfile)
