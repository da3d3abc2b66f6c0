// HtTrendMode: 1 while the market trends, 0 while it cycles, from the dominant-cycle phase, its
// sine against a lead of 45 degrees and the price against an average over one cycle.
#include "kind.hpp"
#include "tarvex/indicators/cycle_constants.hpp"
#include "tarvex/indicators/dc_phasor.hpp"
#include "tarvex/indicators/history.hpp"

namespace tarvex::indicators {

class HtTrendMode final : public Indicator {
public:
    using Params = ParamList<>;
    HilbertChain chain;
    History<50> dft;  // the smoothed prices
    History<50> raw;  // the accepted prices
    double smooth_period = 0.0;
    double prev_phase = 0.0;
    double prev_sine = 0.0;
    double prev_lead = 0.0;
    double days_in_trend = 0.0;
    double it1 = 0.0;  // the last three cycle averages
    double it2 = 0.0;
    double it3 = 0.0;
    uint64_t count = 0;  // accepted prices

    static std::expected<HtTrendMode, IndicatorError> create() { return HtTrendMode{}; }

    // From the chain's first ready step on the trend state moves at every price, so the day count
    // and the averages are already under way when the first value comes.
    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        if (!std::isfinite(p)) return std::nullopt;
        ++count;
        raw.push(p);
        const HilbertStep step = hilbert_step(chain, p);
        if (step.smoothed) dft.push(step.smooth);
        if (!step.ready) return std::nullopt;

        smooth_period = smoothed_period(smooth_period, chain);
        const DcPhase dc = dominant_cycle_phase(smooth_period, dft.newest_first());
        const double phase = dc.degrees;
        const double sine = std::sin((phase * PI) / 180.0);
        const double lead = std::sin(((phase + 45.0) * PI) / 180.0);

        double sum = 0.0;
        for (size_t k = 0; k < dc.row; ++k) sum += raw[k];
        const double average = sum / static_cast<double>(dc.row);
        const double trendline = (it3 + ((4.0 * average + 3.0 * it1) + (it2 + it2))) / 10.0;
        it3 = it2;
        it2 = it1;
        it1 = average;

        double trend = 1.0;
        if ((sine > lead && prev_sine <= prev_lead) || (sine < lead && prev_sine >= prev_lead)) {
            days_in_trend = 0.0;  // the sine has crossed its lead
            trend = 0.0;
        }
        days_in_trend = days_in_trend + 1.0;
        const double diff = phase - prev_phase;
        if (smooth_period != 0.0 && diff > 241.20000000000002 / smooth_period && diff < 540.0 / smooth_period) {
            trend = 0.0;
        } else if (days_in_trend < 0.5 * smooth_period) {
            trend = 0.0;
        }
        if (trendline != 0.0 && std::fabs((step.smooth - trendline) / trendline) >= 0.015) trend = 1.0;
        prev_phase = phase;
        prev_sine = sine;
        prev_lead = lead;
        if (count < 50) return std::nullopt;
        return trend;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<50>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HtTrendMode)
