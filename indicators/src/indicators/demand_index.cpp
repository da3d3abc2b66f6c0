// DemandIndex: Sibbet's demand index, the balance of smoothed buying and selling pressure.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

// Each candle is compared with the one before it: the relative move of a close-weighted price
// decides which side gets the full volume ratio, and the other side gets it damped. Both sides are
// smoothed separately, and their imbalance becomes a value from -100 to 100. Volumes are summed
// from the first candle and ranges from the second, so output waits for n + 1 candles.
class DemandIndex final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<model::Candle> previous;
    // Never rebuilt; tested against 0 as they read while the window holds no volume or no range.
    WindowSum volumes;
    WindowSum ranges;
    EmaStage buying;  // seeded by its first value, alpha = 2 / (n + 1)
    EmaStage selling;
    uint64_t n = 0;
    double last = 0.0;

    static std::expected<DemandIndex, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        DemandIndex di;
        di.volumes = WindowSum(n, WindowSum::NEVER);
        di.ranges = WindowSum(n, WindowSum::NEVER);
        const double alpha = 2.0 / (static_cast<double>(n) + 1.0);
        di.buying = EmaStage::with_factor(1, alpha, 1.0 - alpha);
        di.selling = EmaStage::with_factor(1, alpha, 1.0 - alpha);
        di.n = n;
        return di;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        volumes.push(c.volume);
        // Copied before previous is overwritten, because the rest of the step needs both candles.
        const std::optional<model::Candle> before = previous;
        previous = c;
        if (!before) return std::nullopt;
        // The range spans both candles, so a gap between them counts.
        ranges.push(std::fmax(c.high, before->high) - std::fmin(c.low, before->low));
        if (!ranges.full()) return std::nullopt;

        const double nf = static_cast<double>(n);
        const double average_volume = volumes.for_zero_test() / nf;
        const double p = ((c.high + c.low) + (c.close + c.close)) * 0.25;
        const double p_before = ((before->high + before->low) + (before->close + before->close)) * 0.25;
        const double average_range = ranges.for_zero_test() / nf;
        // A zero divisor or price repeats the last value, 0 at the start, and leaves both averages
        // untouched.
        if (average_volume == 0.0 || p == 0.0 || p_before == 0.0 || average_range == 0.0) return only_finite(last);

        // Dividing by the smaller price makes rises and falls symmetric: 100 to 110 gives 0.1, and
        // 110 to 100 gives -0.1.
        const double r = (p - p_before) / std::fmin(p, p_before);
        const double volume_ratio = c.volume / average_volume;
        // The cap at 88 bounds the exponential below. With r 0.1, p 110 and average range 11, k is
        // 3 and the damped side is about a twentieth of the ratio.
        const double k = std::fmin(std::fabs(r) * ((p * 3.0) / average_range), 88.0);
        const double damped = volume_ratio / std::exp(k);
        const double bp = r > 0.0 ? volume_ratio : damped;
        const double sp = r > 0.0 ? damped : volume_ratio;
        // A non-finite pressure is used as it is for this candle but kept out of the average,
        // whose memory it would spoil.
        const double b = std::isfinite(bp) ? *ema_update(buying, bp) : bp;
        const double s = std::isfinite(sp) ? *ema_update(selling, sp) : sp;
        double di = 0.0;
        if (b > s) {
            // Smoothed pressures of 4 and 1 give 75, and 1 and 4 give -75; equal ones leave 0.
            di = (1.0 - s / b) * 100.0;
        } else if (b < s) {
            di = (1.0 - b / s) * (-100.0);
        }
        last = di;
        return only_finite(di);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DemandIndex)
