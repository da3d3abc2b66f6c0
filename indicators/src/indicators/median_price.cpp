// MedianPrice: the midpoint of the candle's high and low.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/median_price.hpp"

namespace tarvex::indicators {

class MedianPrice final : public Indicator {
public:
    using Params = ParamList<>;  // none; any given are ignored
    bool seen_candle = false;

    static std::expected<MedianPrice, IndicatorError> create() { return MedianPrice{}; }

    // An input without a candle changes nothing.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        seen_candle = true;
        const model::Candle& c = *input.candle;
        return only_finite(median_price(c));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MedianPrice)
