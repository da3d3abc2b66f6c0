// ProjectionOscillator: the position of the close between the projection bands, 0 at the lower
// band and 100 at the upper, 50 when the bands meet.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/projection_kernel.hpp"

namespace tarvex::indicators {

// Each candle's high and low move the projection bands, and its close is then placed between them
// as a percentage. The band state is the only thing kept from one candle to the next, and an input
// without a candle leaves it unchanged.
class ProjectionOscillator final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    ProjectionBandsState bands;

    static std::expected<ProjectionOscillator, IndicatorError> create(uint64_t n) {
        auto bands = ProjectionBandsState::create(n);
        if (!bands) return std::unexpected(bands.error());
        ProjectionOscillator po;
        po.bands = std::move(*bands);
        return po;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const auto band = projection_band_core(bands, c.high, c.low);
        if (!band) return std::nullopt;
        const double range = band->upper - band->lower;
        // Bands that meet would make the division below fail, so the middle is returned. Only an
        // exact zero counts; a tiny width still divides.
        if (range == 0.0) return 50.0;
        // With bands at 90 and 110, a close of 105 gives 15 * 100 / 20 = 75. The result is not
        // clamped to 0..100 here.
        return only_finite(((c.close - band->lower) * 100.0) / range);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(bands.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ProjectionOscillator)
