// LinRegChannel: the least-squares line through the last n prices at the newest point, with
// bands a multiple of the residual deviation above and below it.
#include "kind.hpp"
#include "tarvex/indicators/named_outputs.hpp"
#include "tarvex/indicators/value_window.hpp"

#include <array>

namespace tarvex::indicators {

// Fits a line to the window in one pass and measures the scatter around it in a second, then
// publishes three values and returns the upper one. Prices are taken as deviations from the window
// mean, which keeps the sums small when prices are large. The sums over t depend only on the
// period, so create computes them once.
class LinRegChannel final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, multiplier
    ValueWindow window;
    double multiplier = 0.0;
    double sum_t = 0.0;   // sum of t over t = 0 .. n - 1
    double sum_tt = 0.0;  // sum of t^2
    NamedOutputs<3> newest{{"upper", "middle", "lower"}};

    static std::expected<LinRegChannel, IndicatorError> create(uint64_t n, double multiplier) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("linear regression channel needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        if (auto ok = check_multiplier(multiplier); !ok) return std::unexpected(ok.error());
        LinRegChannel kind;
        kind.window = ValueWindow(n);
        kind.multiplier = multiplier;
        const double nf = static_cast<double>(n);
        kind.sum_t = ((nf - 1.0) * nf) * 0.5;
        // For n = 5 the sums are 0 + 1 + 2 + 3 + 4 = 10 and 20 * 9 / 6 = 30.
        kind.sum_tt = ((nf - 1.0) * nf) * (2.0 * nf - 1.0) / 6.0;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        if (!window.push(input.price)) return std::nullopt;
        const double n = static_cast<double>(window.size());
        const double mean = window.mean();
        double sd = -0.0;
        double stv = -0.0;
        double t = 0.0;
        // The walk must run from oldest to newest, because t is the position on the line and the
        // middle is read at t = n - 1.
        window.values().for_each([&](double v) {
            sd += v - mean;
            stv += t * (v - mean);
            t += 1.0;
        });
        // The divisor is positive for n >= 2, for example 30 * 5 - 10 * 10 = 50 at n = 5. Prices 1
        // to 5 give b = 1 and a = -2, so the middle is 4 + (3 - 2) = 5.
        const double b = (stv * n - sd * sum_t) / (sum_tt * n - sum_t * sum_t);
        const double a = (sd - sum_t * b) / n;
        double rss = -0.0;
        t = 0.0;
        // Residuals need the finished a and b, hence the second pass.
        window.values().for_each([&](double v) {
            const double residual = (v - mean) - (a + b * t);
            rss += residual * residual;
            t += 1.0;
        });
        const double middle = (n - 1.0) * b + (mean + a);
        // The squares are divided by n, not n - 2, so this is a population deviation.
        const double width = std::sqrt(rss / n) * multiplier;
        const double upper = middle + width;
        const double lower = middle - width;
        // One non-finite band withdraws all three.
        if (!(std::isfinite(upper) && std::isfinite(middle) && std::isfinite(lower))) {
            newest.clear();
            return std::nullopt;
        }
        newest.publish({upper, middle, lower});
        return upper;
    }
    IndicatorOutputs outputs() const override { return newest.view(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(LinRegChannel)
