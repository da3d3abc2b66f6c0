// SuperTrend: bands a multiple of the average true range around the candle's midpoint, each
// final band moving only towards price until a close crosses the active one, which then switches
// to the other side.
#include "kind.hpp"
#include "tarvex/indicators/atr_stop.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

// Builds raw bands from each candle, merges them with the previous candle's final bands, and then
// picks the direction by testing the close against the merged ones. The value published is the
// lower band while the direction is 1.0 and the upper band while it is -1.0. The previous record
// links one candle to the next, so candles must arrive in order.
class SuperTrend final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, multiplier
    struct Bands {
        double final_upper;
        double final_lower;
        double close;
        double direction;
    };
    AtrCore atr;
    std::optional<Bands> previous;
    double multiplier = 0.0;
    NamedOutputs<2> latest{{"value", "direction"}};

    static std::expected<SuperTrend, IndicatorError> create(uint64_t n, double multiplier) {
        return with_atr_and_multiplier<SuperTrend>(n, multiplier);
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        const auto range = atr_of_candle(atr, input);
        if (!range) return std::nullopt;
        const model::Candle& c = *input.candle;
        const double m = midpoint(c.high, c.low);
        const double w = *range * multiplier;
        const double upper = m + w;
        const double lower = m - w;
        // The first candle with a range has nothing to merge with: it keeps its raw bands and
        // starts with direction 1.0.
        Bands now{upper, lower, c.close, 1.0};
        if (previous) {
            const Bands& p = *previous;
            // With a previous final upper band of 105 and a raw one of 107, the band stays at 105
            // if the previous close was 104, but is released to 107 if that close was 106.
            now.final_upper = (upper < p.final_upper || p.close > p.final_upper) ? upper : p.final_upper;
            now.final_lower = (lower > p.final_lower || p.close < p.final_lower) ? lower : p.final_lower;
            // A close exactly on the band does not switch the direction; it has to go beyond it.
            if (p.direction < 0.0) now.direction = c.close > now.final_upper ? 1.0 : -1.0;
            else now.direction = c.close < now.final_lower ? -1.0 : 1.0;
        }
        previous = now;
        const double value = now.direction > 0.0 ? now.final_lower : now.final_upper;
        return publish_if_finite(latest, {value, now.direction});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(atr.period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SuperTrend)
