// StandardErrorBands: the least-squares line of the last n prices at the newest point, with bands
// a multiple of the fit's standard error away.
#include "kind.hpp"
#include "tarvex/indicators/band_lines.hpp"
#include "tarvex/indicators/positional_sums.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class StandardErrorBands final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, mult
    NamedOutputs<3> latest{{"upper", "middle", "lower"}};
    Ring<double> prices;
    uint64_t period = 0;
    double mult = 0.0;
    double sum_t = 0.0;   // sum of t over t = 0 .. n - 1
    double sum_tt = 0.0;  // sum of t^2

    static std::expected<StandardErrorBands, IndicatorError> create(uint64_t n, double mult) {
        if (n < 3) return std::unexpected(IndicatorError::invalid_period("standard error bands need period >= 3"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        if (auto ok = check_multiplier(mult); !ok) return std::unexpected(ok.error());
        StandardErrorBands kind;
        kind.prices = Ring<double>(n);
        kind.period = n;
        kind.mult = mult;
        const double nf = static_cast<double>(n);
        kind.sum_t = ((nf - 1.0) * nf) * 0.5;
        kind.sum_tt = (((nf - 1.0) * nf) * ((nf + nf) - 1.0)) / 6.0;
        return kind;
    }

    // The line is fitted afresh to the window, centred on its mean, on every price.
    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!std::isfinite(input.price)) return std::nullopt;
        prices.push_evicting(input.price);
        if (!prices.full()) return std::nullopt;
        const double nf = static_cast<double>(period);
        const double mean = sum_from_negative_zero(prices) / nf;
        const PositionalSums y = centred_positional_sums(prices, mean);
        const double b = (y.weighted_sum * nf - y.sum * sum_t) / (sum_tt * nf - sum_t * sum_t);
        const double a = (y.sum - sum_t * b) / nf;
        double rss = 0.0;
        double t = 0.0;
        prices.for_each([&](double v) {
            const double e = (v - mean) - (a + b * t);
            rss += e * e;
            t += 1.0;
        });
        const double se = std::sqrt(rss / (nf - 2.0));
        const double middle = (nf - 1.0) * b + (mean + a);
        return publish_band(latest, middle, se * mult);
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(StandardErrorBands)
