// AdOscillator: Williams' accumulation/distribution line less its 13-candle mean.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

// Measures how far a running total stands from its own moving mean. Each candle's close is
// compared with the one held in prev_close, the signed move is added to wad, and the new total
// feeds the mean that is then subtracted from it. Candles must come in time order, since all three
// carry over.
class AdOscillator final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr uint64_t MEAN_LENGTH = 13;
    std::optional<double> prev_close;
    SmaState mean;
    double wad = 0.0;

    static std::expected<AdOscillator, IndicatorError> create() {
        auto mean = SmaState::create(MEAN_LENGTH);
        if (!mean) return std::unexpected(mean.error());
        AdOscillator ad;
        ad.mean = std::move(*mean);
        return ad;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const auto before = std::exchange(prev_close, c.close);
        if (!before) return std::nullopt;
        const double previous = *before;
        double ad = 0.0;
        // A rise is measured from the lower of the low and the previous close, so a gap counts:
        // previous 10, low 11 and close 12 add 2, not 1. An equal close adds 0.
        if (c.close > previous) {
            ad = c.close - std::fmin(c.low, previous);
        } else if (c.close < previous) {
            ad = c.close - std::fmax(c.high, previous);
        }
        wad += ad;
        const auto m = sma_update(mean, wad);
        if (!m) return std::nullopt;
        return only_finite(wad - *m);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(MEAN_LENGTH) + 1; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AdOscillator)
