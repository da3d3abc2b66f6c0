// AtrTrailingStop: a stop a multiple of the average true range from the close that only tightens
// while consecutive closes stay on one side of it, and jumps across price when a close crosses it.
#include "kind.hpp"
#include "tarvex/indicators/atr_stop.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class AtrTrailingStop final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, multiplier
    AtrCore atr;
    std::optional<double> last_close;  // the close of the previous candle that produced a stop
    std::optional<double> stop;
    double multiplier = 0.0;

    static std::expected<AtrTrailingStop, IndicatorError> create(uint64_t n, double multiplier) {
        return with_atr_and_multiplier<AtrTrailingStop>(n, multiplier);
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto range = atr_of_candle(atr, input);
        if (!range) return std::nullopt;
        const double c = input.candle->close;
        const double d = *range * multiplier;
        double next = c - d;
        if (stop) {
            const double p = *stop;
            const double q = *last_close;
            if (c > p) next = q > p ? std::fmax(c - d, p) : c - d;
            else if (c < p) next = q < p ? std::fmin(c + d, p) : c + d;
            else next = c + d;  // a close on the stop places it above price
        }
        last_close = c;
        stop = next;
        return only_finite(next);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(atr.period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AtrTrailingStop)
