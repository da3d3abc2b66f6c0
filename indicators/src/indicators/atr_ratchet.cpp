// AtrRatchet: a stop that starts a multiple of the average true range below the close and moves
// towards price by a smaller multiple on every candle, whatever price does, until a close
// crosses it; it then starts again on the other side.
#include "kind.hpp"
#include "tarvex/indicators/atr_stop.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

class AtrRatchet final : public Indicator {
public:
    using Params = ParamList<Whole, Real, Real>;  // period, initial multiplier, ratchet multiplier
    AtrCore atr;
    double initial_multiplier = 0.0;
    double ratchet_multiplier = 0.0;
    double direction = 0.0;  // 0 before the first stop, then +1 long or -1 short
    double stop = 0.0;
    NamedOutputs<2> latest{{"value", "direction"}};

    static std::expected<AtrRatchet, IndicatorError> create(uint64_t n, double initial, double ratchet) {
        auto atr = atr_core_after_multipliers({initial, ratchet}, n);
        if (!atr) return std::unexpected(atr.error());
        AtrRatchet kind;
        kind.atr = *atr;
        kind.initial_multiplier = initial;
        kind.ratchet_multiplier = ratchet;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        const auto range = atr_of_candle(atr, input);
        if (!range) return std::nullopt;
        const double c = input.candle->close;
        const double d0 = *range * initial_multiplier;
        const double r = *range * ratchet_multiplier;
        if (direction == 0.0) {
            direction = 1.0;
            stop = c - d0;
        } else if (direction > 0.0) {
            stop = stop + r;
            if (c < stop) {
                direction = -1.0;
                stop = c + d0;
            }
        } else {
            stop = stop - r;
            if (c > stop) {
                direction = 1.0;
                stop = c - d0;
            }
        }
        return publish_if_finite(latest, {stop, direction});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(atr.period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AtrRatchet)
