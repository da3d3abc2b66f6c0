// StarcBands: the simple mean of the close with bands a multiple of the average true range away.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/band_lines.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

// Keeps a mean of closes and an average true range side by side, both fed by the same candle, and
// publishes three lines once both have a value. The two periods are independent, so either state
// may be the one still filling. An input without a candle changes neither of them.
class StarcBands final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Real>;  // sma_period, atr_period, mult
    NamedOutputs<3> latest{{"upper", "middle", "lower"}};
    AtrCore atr;
    SmaState mean;
    double mult = 0.0;

    static std::expected<StarcBands, IndicatorError> create(uint64_t sma_period, uint64_t atr_period, double mult) {
        if (auto ok = check_multiplier(mult); !ok) return std::unexpected(ok.error());
        auto mean = SmaState::create(sma_period);
        if (!mean) return std::unexpected(mean.error());
        auto atr = AtrCore::create(atr_period);
        if (!atr) return std::unexpected(atr.error());
        StarcBands kind;
        kind.atr = *atr;
        kind.mean = std::move(*mean);
        kind.mult = mult;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Cleared before any early return, so that an update without a value does not leave the
        // lines of an earlier candle on show.
        latest.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const auto middle = sma_update(mean, c.close);
        // Both states are advanced before either result is tested. Returning as soon as the mean
        // was absent would keep this candle from the range and delay its start.
        const auto range = atr_update(atr, c.high, c.low, c.close);
        if (!middle || !range) return std::nullopt;
        return publish_band(latest, *middle, *range * mult);
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    // The two fill at the same time, so the longer one decides: periods 20 and 10 need 20 candles,
    // not 30.
    size_t warmup() const override { return static_cast<size_t>(std::max(mean.n, atr.period)); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(StarcBands)
