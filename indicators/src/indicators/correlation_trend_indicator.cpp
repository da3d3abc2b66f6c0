// CorrelationTrendIndicator: the correlation of the last n prices with a straight rising line,
// from -1 to 1.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class CorrelationTrendIndicator final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    Ring<double> window;  // the last n prices, oldest first
    EqualRun run;         // a flat window's mean is its value, whatever the sum rounds to
    uint64_t n = 0;
    // The sums of the positions 0 to n - 1 and of their squares, formed once.
    double sx = 0.0;
    double sxx = 0.0;

    static std::expected<CorrelationTrendIndicator, IndicatorError> create(uint64_t n) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("CTI needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        CorrelationTrendIndicator cti;
        cti.window = Ring<double>(n);
        cti.n = n;
        const double nf = static_cast<double>(n);
        const double a = (nf - 1.0) * nf;
        cti.sx = a * 0.5;
        cti.sxx = (a * ((nf + nf) - 1.0)) / 6.0;
        return cti;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        if (!std::isfinite(p)) return std::nullopt;
        window.push_evicting(p);
        run.push(p);
        if (!window.full()) return std::nullopt;
        const double nf = static_cast<double>(n);
        const double mean = run.covers(n) ? run.value() : sum_from_negative_zero(window) / nf;
        double sd = 0.0;
        double sdd = 0.0;
        double sjd = 0.0;
        double j = 0.0;
        window.for_each([&](double x) {
            const double d = x - mean;
            sd = sd + d;
            sdd = sdd + d * d;
            sjd = sjd + d * j;
            j += 1.0;
        });
        const double den = (sxx * nf - sx * sx) * (sdd * nf - sd * sd);
        if (den == 0.0) return 0.0;
        double value = (sjd * nf - sx * sd) / std::sqrt(den);
        value = std::clamp(value, -1.0, 1.0);
        return only_finite(value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(CorrelationTrendIndicator)
