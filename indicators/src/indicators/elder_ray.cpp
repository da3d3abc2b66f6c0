// ElderRay: the bull and bear power, the candle's high and low measured from an exponential
// average of the close.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

class ElderRay final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    EmaStage average;
    NamedOutputs<2> published{{"bull_power", "bear_power"}};

    static std::expected<ElderRay, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        ElderRay ray;
        ray.average = EmaStage::with_period(n);
        return ray;
    }

    // An input without a candle, or with a close that is not finite, steps nothing and empties
    // the outputs.
    std::optional<double> update(const IndicatorInput& input) override {
        published.clear();
        if (!input.candle || !std::isfinite(input.candle->close)) return std::nullopt;
        const auto ema = ema_update(average, input.candle->close);
        if (!ema) return std::nullopt;
        const double bull = input.candle->high - *ema;
        const double bear = input.candle->low - *ema;
        if (!std::isfinite(bull) || !std::isfinite(bear)) return std::nullopt;
        published.publish({bull, bear});
        return bull;
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return slots::window_warmup(average.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ElderRay)
