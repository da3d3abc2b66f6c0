// Obv: on-balance volume, the running total of volume signed by the close's move.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Each candle's whole volume is added to or taken from one running total, so the level depends on
// where the series began.
class Obv final : public Indicator {
public:
    using Params = ParamList<>;
    std::optional<double> prev_close;
    double obv = 0.0;

    static std::expected<Obv, IndicatorError> create() { return Obv{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        // The first candle has no earlier close to compare with, so it only sets the baseline.
        if (prev_close) {
            if (c.close > *prev_close) {
                obv += c.volume;
            } else if (c.close < *prev_close) {
                obv -= c.volume;
            }
        }
        // Closes 10, 12, 11 with volumes 5, 3, 4 give 0, 3, -1; an equal close leaves the total
        // alone.
        prev_close = c.close;
        return only_finite(obv);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Obv)
