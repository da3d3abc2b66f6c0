// VolumePriceTrend: the running total of volume times the close's fractional change.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Adds up volume weighted by the relative move from one close to the next, over the whole run and
// with no window. The first candle has no earlier close, so it reports the starting total of 0.
class VolumePriceTrend final : public Indicator {
public:
    using Params = ParamList<>;
    std::optional<double> prev_close;
    double vpt = 0.0;

    static std::expected<VolumePriceTrend, IndicatorError> create() { return VolumePriceTrend{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        if (prev_close) {
            // A previous close of zero has no fractional change, so the candle adds nothing. From
            // 100 to 105 on volume 2000, the total rises by 0.05 * 2000 = 100.
            const double change = *prev_close == 0.0 ? 0.0 : (c.close - *prev_close) / *prev_close;
            vpt = vpt + c.volume * change;
        }
        prev_close = c.close;
        return only_finite(vpt);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(VolumePriceTrend)
