// VoltyStop: a stop a multiple of the average true range behind the trend's extreme close,
// flipped to the other side when a close moves that far against the extreme.
#include "kind.hpp"
#include "tarvex/indicators/atr_stop.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class VoltyStop final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, multiplier
    AtrCore atr;
    std::optional<double> extreme_close;  // the extreme close of the current trend
    double multiplier = 0.0;
    bool is_long = true;

    static std::expected<VoltyStop, IndicatorError> create(uint64_t n, double multiplier) {
        return with_atr_and_multiplier<VoltyStop>(n, multiplier);
    }

    // The crossing is tested against the old extreme, strictly.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto range = atr_of_candle(atr, input);
        if (!range) return std::nullopt;
        const double c = input.candle->close;
        const double d = *range * multiplier;
        if (!extreme_close) {
            extreme_close = c;
            is_long = true;
            return only_finite(c - d);
        }
        if (is_long) {
            if (c < *extreme_close - d) {
                extreme_close = c;
                is_long = false;
                return only_finite(c + d);
            }
            extreme_close = std::fmax(*extreme_close, c);
            return only_finite(*extreme_close - d);
        }
        if (c > *extreme_close + d) {
            extreme_close = c;
            is_long = true;
            return only_finite(c - d);
        }
        extreme_close = std::fmin(*extreme_close, c);
        return only_finite(*extreme_close + d);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(atr.period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(VoltyStop)
