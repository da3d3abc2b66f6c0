// EmpiricalModeDecomposition: the trend of the band-pass of the price around period n, its mean
// over the last 2n values, reported once 50 turning points have been recorded as well.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/bandpass_stage.hpp"
#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class EmpiricalModeDecomposition final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period n, fraction r
    static constexpr uint64_t TURNING_POINTS = 50;
    // The band-pass spread of this kind: a bandwidth of 0.1, that is 0.4 pi.
    static constexpr double SPREAD = 1.2566370614359172;

    BandpassStage stage;
    WindowSum band;     // the last 2n band-pass values
    EqualRun band_run;  // a flat band window reads its value, not the sum's residue
    WindowSum peaks;    // the last 50 peak values
    WindowSum valleys;  // the last 50 valley values
    uint64_t n = 0;
    double fraction = 0.0;  // checked, but the value does not depend on it
    double peak = 0.0;      // the last detected peak and valley
    double valley = 0.0;

    static std::expected<EmpiricalModeDecomposition, IndicatorError> create(uint64_t n, double r) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        if (!(std::isfinite(r) && r > 0.0 && r <= 1.0))
            return std::unexpected(IndicatorError::invalid_period("fraction must be in (0, 1]"));
        EmpiricalModeDecomposition emd;
        emd.stage = BandpassStage::with_spread(n, SPREAD);
        emd.band = WindowSum(2 * n, WindowSum::NEVER);
        emd.peaks = WindowSum(TURNING_POINTS, WindowSum::NEVER);
        emd.valleys = WindowSum(TURNING_POINTS, WindowSum::NEVER);
        emd.n = n;
        emd.fraction = r;
        return emd;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        const double bp1 = stage.bp1;
        const double bp2 = stage.bp2;
        const double bp = bandpass_step(stage, input.price);
        // Equal neighbours detect nothing; the last turning points stay.
        if (bp1 > bp && bp1 > bp2) peak = bp1;
        if (bp1 < bp && bp1 < bp2) valley = bp1;
        band.push(bp);
        band_run.push(bp);
        peaks.push(peak);
        valleys.push(valley);
        if (!band.full() || !peaks.full()) return std::nullopt;
        if (band_run.covers(band.capacity())) return only_finite(band_run.value());
        return only_finite(band.sum() / static_cast<double>(band.capacity()));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(std::max<uint64_t>(2 * n, TURNING_POINTS)); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(EmpiricalModeDecomposition)
