// ChaikinVolatility: the rate of change, over m candles, of the exponential average of the
// high-low range.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// The high-low range of each candle is smoothed first, and the smoothed values then enter a ring
// that supplies the one from m candles earlier. The reading is the percentage change between the
// two. Updates without a candle, or with a range that is not finite, change neither the average
// nor the ring.
class ChaikinVolatility final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // smoothing period, rate-of-change period
    Ring<double> averages;  // the last m + 1 smoothed ranges
    EmaStage average;
    uint64_t n = 0;
    uint64_t m = 0;

    static std::expected<ChaikinVolatility, IndicatorError> create(uint64_t n, uint64_t m) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        if (auto ok = check_period(m); !ok) return std::unexpected(ok.error());
        ChaikinVolatility cv;
        // One slot more than m, so that when the ring is full its front is exactly m values older
        // than the newest.
        cv.averages = Ring<double>(m + 1);
        cv.average = EmaStage::with_period(n);
        cv.n = n;
        cv.m = m;
        return cv;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double range = input.candle->high - input.candle->low;
        if (!std::isfinite(range)) return std::nullopt;
        const auto smoothed = only_finite(ema_update(average, range));
        if (!smoothed) return std::nullopt;
        // Pushed before the front is read, so the newest value is already counted among the m + 1.
        averages.push_evicting(*smoothed);
        if (!averages.full()) return std::nullopt;
        const double old = averages.front();
        // Growth from a zero base has no ratio, so it reads 0 even if the range has since widened.
        if (old == 0.0) return 0.0;
        // A smoothed range going from 2.0 to 3.0 reads 50.
        return only_finite(((*smoothed - old) / old) * 100.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The first smoothed value comes at candle n and m more fill the ring: with n = 3 and m = 2,
    // candles 3, 4 and 5 fill it, so the first reading comes at candle 5.
    size_t warmup() const override { return static_cast<size_t>(n + m); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ChaikinVolatility)
