// Pgo: the pretty good oscillator, the distance of the close from its simple mean over n candles
// in units of the exponential average of the true range.
#include "kind.hpp"
#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/flat_means.hpp"

namespace tarvex::indicators {

class Pgo final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<double> previous_close;
    std::optional<double> latest;
    EmaStage average_true_range;
    ExactSma close_mean;

    static std::expected<Pgo, IndicatorError> create(uint64_t n) {
        auto mean = ExactSma::create(n);
        if (!mean) return std::unexpected(mean.error());
        Pgo pgo;
        pgo.average_true_range = EmaStage::with_period(n);
        pgo.close_mean = std::move(*mean);
        return pgo;
    }

    // While the average true range is not above 0 the last value repeats (none before the
    // first). After a flat spell the mean is the close itself, so the distance reads 0 however
    // small the decaying average has become.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const auto mean = exact_sma_update(close_mean, c.close);
        const double tr = true_range(std::exchange(previous_close, c.close), c.high, c.low);
        if (!std::isfinite(tr)) return std::nullopt;
        const auto atr = ema_update(average_true_range, tr);
        if (!atr || !mean) return std::nullopt;
        if (*atr <= 0.0) return only_finite(latest);
        latest = (c.close - *mean) / *atr;
        return only_finite(latest);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(average_true_range.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Pgo)
