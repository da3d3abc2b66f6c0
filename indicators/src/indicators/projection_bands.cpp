// ProjectionBands: the window's highs and lows carried forward along their least-squares slopes
// to the newest candle; the highest and lowest of them, and their midpoint.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/projection_kernel.hpp"

namespace tarvex::indicators {

class ProjectionBands final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    NamedOutputs<3> latest{{"upper", "middle", "lower"}};
    ProjectionBandsState state;

    static std::expected<ProjectionBands, IndicatorError> create(uint64_t n) {
        auto state = ProjectionBandsState::create(n);
        if (!state) return std::unexpected(state.error());
        ProjectionBands kind;
        kind.state = std::move(*state);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!input.candle) return std::nullopt;
        const auto band = projection_band_core(state, input.candle->high, input.candle->low);
        if (!band) return std::nullopt;
        return publish_if_finite(latest, {band->upper, band->middle, band->lower});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ProjectionBands)
