// Keltner: the exponential mean of the close with bands a multiple of the average true range away.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/band_lines.hpp"

namespace tarvex::indicators {

class Keltner final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Real>;  // ema_period, atr_period, mult
    NamedOutputs<3> latest{{"upper", "middle", "lower"}};
    AtrCore atr;
    EmaStage ema;
    double mult = 0.0;

    static std::expected<Keltner, IndicatorError> create(uint64_t ema_period, uint64_t atr_period, double mult) {
        if (auto ok = check_multiplier(mult); !ok) return std::unexpected(ok.error());
        if (auto ok = check_period(ema_period); !ok) return std::unexpected(ok.error());
        auto atr = AtrCore::create(atr_period);
        if (!atr) return std::unexpected(atr.error());
        Keltner kind;
        kind.atr = *atr;
        kind.ema = EmaStage::with_period(ema_period);
        kind.mult = mult;
        return kind;
    }

    // A close that is not finite leaves the mean as it was but still steps the average range.
    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const auto middle = std::isfinite(c.close) ? ema_update(ema, c.close) : std::nullopt;
        const auto range = atr_update(atr, c.high, c.low, c.close);
        if (!range || !middle) return std::nullopt;
        return publish_band(latest, *middle, *range * mult);
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return static_cast<size_t>(std::max(ema.n, atr.period)); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Keltner)
