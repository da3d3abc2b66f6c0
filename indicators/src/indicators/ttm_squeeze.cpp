// TtmSqueeze: whether the Bollinger bands of the close lie inside a channel of the simple mean
// plus and minus a multiple of the average true range, and a momentum: the newest point of the
// least-squares line through the last n closes, each taken from a baseline that blends the mean
// with the window's mid-range.
#include "kind.hpp"
#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/bollinger_core.hpp"
#include "tarvex/indicators/named_outputs.hpp"
#include "tarvex/indicators/positional_sums.hpp"
#include "tarvex/indicators/sma_kernel.hpp"
#include "tarvex/indicators/window_extremes.hpp"

namespace tarvex::indicators {

class TtmSqueeze final : public Indicator {
public:
    using Params = ParamList<Whole, Real, Real>;  // period, bb_mult, kc_mult
    AtrCore atr;
    HighLowWindow extremes;
    Ring<double> closes;
    BollingerCore bands;
    SmaState mean;
    uint64_t period = 0;
    double kc_mult = 0.0;
    double sum_t = 0.0;        // sum of t over t = 0 .. n - 1
    double denominator = 0.0;  // n * sum(t^2) - (sum t)^2
    NamedOutputs<2> latest{{"squeeze", "momentum"}};

    static std::expected<TtmSqueeze, IndicatorError> create(uint64_t n, double bb_mult, double kc_mult) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("TTM squeeze needs period >= 2 for the momentum regression"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        if (auto ok = check_multiplier(bb_mult); !ok) return std::unexpected(ok.error());
        if (auto ok = check_multiplier(kc_mult); !ok) return std::unexpected(ok.error());
        TtmSqueeze kind;
        kind.atr = *AtrCore::create(n);
        kind.extremes = *HighLowWindow::create(n);
        kind.closes = Ring<double>(n);
        kind.bands = *BollingerCore::create(n, bb_mult);
        kind.mean = *SmaState::create(n);
        kind.period = n;
        kind.kc_mult = kc_mult;
        const double nf = static_cast<double>(n);
        kind.sum_t = ((nf - 1.0) * nf) * 0.5;
        kind.denominator = (((nf - 1.0) * nf) * ((nf + nf) - 1.0) / 6.0) * nf - kind.sum_t * kind.sum_t;
        return kind;
    }

    // Every part steps on every candle, whatever the others answer, so that all stay in step.
    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        extremes.push(c.high, c.low);
        closes.push_evicting(c.close);
        const auto band = bollinger_update(bands, c.close);
        const auto sma = sma_update(mean, c.close);
        const auto range = atr_update(atr, c.high, c.low, c.close);
        if (!range || !band || !sma) return std::nullopt;

        const double d = *range * kc_mult;
        const double kc_upper = *sma + d;
        const double kc_lower = *sma - d;
        // Touching edges count as inside.
        const double squeeze = (band->lower >= kc_lower && !(band->upper > kc_upper)) ? 1.0 : 0.0;

        const double base = midpoint(*sma, midpoint(extremes.highest_high(), extremes.lowest_low()));
        const PositionalSums y = centred_positional_sums(closes, base);
        const double nf = static_cast<double>(period);
        const double b = (y.weighted_sum * nf - sum_t * y.sum) / denominator;
        const double a = (y.sum - sum_t * b) / nf;
        const double momentum = (nf - 1.0) * b + a;
        if (!std::isfinite(momentum)) return std::nullopt;
        latest.publish({squeeze, momentum});
        return squeeze;
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return static_cast<size_t>(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TtmSqueeze)
