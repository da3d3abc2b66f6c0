// YoyoExit: a long-only exit a multiple of the average true range below the close. A close below
// it leaves the trade and freezes the stop; a close that far above the stop re-enters.
#include "kind.hpp"
#include "tarvex/indicators/atr_stop.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class YoyoExit final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, multiplier
    AtrCore atr;
    std::optional<double> stop;
    double multiplier = 0.0;
    bool in_trade = true;

    static std::expected<YoyoExit, IndicatorError> create(uint64_t n, double multiplier) {
        return with_atr_and_multiplier<YoyoExit>(n, multiplier);
    }

    // The stop is answered on every candle, in or out of the trade; only in the trade does it move.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto range = atr_of_candle(atr, input);
        if (!range) return std::nullopt;
        const double c = input.candle->close;
        const double d = *range * multiplier;
        if (!stop) {
            stop = c - d;
        } else if (in_trade) {
            if (c < *stop) in_trade = false;
            else stop = std::fmax(*stop, c - d);
        } else if (c > *stop + d) {
            in_trade = true;
            stop = c - d;
        }
        return only_finite(*stop);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(atr.period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(YoyoExit)
