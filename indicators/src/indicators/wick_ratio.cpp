// WickRatio: the upper shadow less the lower shadow, as a share of the range: +1 for a candle
// that is all upper shadow, -1 for one that is all lower shadow.
#include "kind.hpp"
#include "tarvex/indicators/candle_anatomy.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class WickRatio final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<WickRatio, IndicatorError> create() { return WickRatio{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const CandleAnatomy k(*input.candle);
        return only_finite(k.range == 0.0 ? 0.0 : (k.upper_shadow - k.lower_shadow) / k.range);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(WickRatio)
