// KRatio: the slope of the cumulative curve of the last n per-step returns over its standard
// error, a measure of how steadily the returns add up.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/value_window.hpp"

#include <vector>

namespace tarvex::indicators {

class KRatio final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    ValueWindow returns;
    std::vector<double> curve;  // the cumulative returns, oldest first; room for n kept between updates

    static std::expected<KRatio, IndicatorError> create(uint64_t n) {
        if (n < 3) return std::unexpected(IndicatorError::invalid_period("k-ratio needs period >= 3"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        KRatio kind;
        kind.returns = ValueWindow(n);
        kind.curve.reserve(n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        if (!returns.push(input.price)) return std::nullopt;
        // Equal returns add up to a straight line: no error about it, and the ratio reads 0, while
        // the rounding of the running total would leave a tiny error and a huge ratio.
        if (returns.flat()) return 0.0;
        curve.clear();
        double total = -0.0;
        returns.values().for_each([&](double r) {
            total += r;
            curve.push_back(total);
        });
        const double n = static_cast<double>(curve.size());
        const double mean_c = sum_from_negative_zero(curve) / n;
        const double mean_t = (n + 1.0) * 0.5;
        double stt = -0.0;
        double stc = -0.0;
        double t = 1.0;
        for (const double c : curve) {
            stt += (t - mean_t) * (t - mean_t);
            stc += (t - mean_t) * (c - mean_c);
            t += 1.0;
        }
        const double b = stc / stt;
        const double a = mean_c - mean_t * b;
        double sse = -0.0;
        t = 1.0;
        for (const double c : curve) {
            const double residual = c - (a + b * t);
            sse += residual * residual;
            t += 1.0;
        }
        if (!(sse > 0.0)) return std::isnan(sse) ? std::nullopt : std::optional<double>(0.0);
        return only_finite(b / std::sqrt(sse / (n - 2.0) / stt));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(returns.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(KRatio)
