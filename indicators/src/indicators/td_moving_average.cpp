// TdMovingAverage: DeMark's pair of simple means of the candles' midpoints, ST1 over the
// shorter window and ST2 over the longer.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

// Runs two simple means of different length over the same series of candle midpoints and publishes
// them as a pair. Both are fed on each candle, and nothing is published until both have a value.
// The longer one therefore decides the warmup, which relies on create having refused a first
// period that is not below the second. An input without a candle leaves both means as they were.
class TdMovingAverage final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // ST1 period, ST2 period
    static constexpr std::array<std::string_view, 2> NAMES{"st1", "st2"};
    SmaState st1;
    SmaState st2;
    NamedOutputs<2> latest{NAMES};

    static std::expected<TdMovingAverage, IndicatorError> create(uint64_t st1_period, uint64_t st2_period) {
        // Tested before the order of the two, since periods of 0 and 5 would pass that check, and
        // 5 and 0 would be reported as an ordering error.
        if (st1_period == 0 || st2_period == 0) return std::unexpected(IndicatorError::zero_period());
        if (st1_period >= st2_period)
            return std::unexpected(
                IndicatorError::invalid_period("TD moving average ST1 period must be strictly less than ST2"));
        auto st1 = SmaState::create(st1_period);
        if (!st1) return std::unexpected(st1.error());
        auto st2 = SmaState::create(st2_period);
        if (!st2) return std::unexpected(st2.error());
        TdMovingAverage kind;
        kind.st1 = std::move(*st1);
        kind.st2 = std::move(*st2);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) {
            // Clearing before an empty return keeps outputs() from showing the levels of an
            // earlier candle.
            latest.clear();
            return std::nullopt;
        }
        const double m = midpoint(input.candle->high, input.candle->low);
        const auto shorter = sma_update(st1, m);
        // Updated even while the shorter mean has no value yet; joining the two calls in one
        // short-circuiting test would let the windows cover different candles.
        const auto longer = sma_update(st2, m);
        if (!shorter || !longer) {
            latest.clear();
            return std::nullopt;
        }
        // The order must match NAMES: st1 first, then st2.
        return publish_if_finite(latest, {*shorter, *longer});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return static_cast<size_t>(st2.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdMovingAverage)
