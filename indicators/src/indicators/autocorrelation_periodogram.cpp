// AutocorrelationPeriodogram: the dominant cycle length from m to M, the power-weighted centre of
// the periods whose autocorrelation spectrum of the roofing-filtered price is at least half its
// decaying peak.
#include <cmath>
#include <vector>

#include "kind.hpp"
#include "tarvex/indicators/cycle_constants.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/history.hpp"
#include "tarvex/indicators/roofing_constants.hpp"

namespace tarvex::indicators {

class AutocorrelationPeriodogram final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // minimum period m, maximum period M
    // The correlations average over three values; the smoother's length is 10.
    static constexpr uint64_t AVG_LENGTH = 3;
    // Above this many (cos, sin) pairs the update computes them itself instead of reading a table.
    static constexpr uint64_t TABLE_PAIRS = 65'536;

    RoofingStage roofing;
    History<> window;          // the last M + 3 roofing values, newest first
    std::vector<double> power; // by period, 0 to M; m to M used
    std::vector<double> corr;  // by lag, 0 to M
    uint64_t m = 0;
    uint64_t max_period = 0;   // M
    double max_power = 0.0;
    std::vector<double> table; // cos t, sin t for each period P from m (outer) and lag 3 to M (inner)

    static std::expected<AutocorrelationPeriodogram, IndicatorError> create(uint64_t m, uint64_t M) {
        if (m == 0 || M == 0) return std::unexpected(IndicatorError::zero_period());
        if (m <= AVG_LENGTH || M <= m)
            return std::unexpected(
                IndicatorError::invalid_period("autocorrelation periodogram needs AvgLength < min_period < max_period"));
        if (M <= ROOFING_SMOOTHER_LENGTH)
            return std::unexpected(IndicatorError::invalid_period("lp_period must be strictly less than hp_period"));
        AutocorrelationPeriodogram ap;
        ap.roofing = stored_roofing_stage(M, RoofingStage::one_pole_alpha(M));
        ap.window = History<>(M + AVG_LENGTH);
        ap.power.assign(M + 1, 0.0);
        ap.corr.assign(M + 1, 0.0);
        ap.m = m;
        ap.max_period = M;
        if (lags(M) * (M - m + 1) <= TABLE_PAIRS) {
            ap.table.reserve(2 * lags(M) * (M - m + 1));
            for (uint64_t p = m; p <= M; ++p) {
                for (uint64_t lag = AVG_LENGTH; lag <= M; ++lag) {
                    const double t = angle(lag, p);
                    ap.table.push_back(std::cos(t));
                    ap.table.push_back(std::sin(t));
                }
            }
        }
        return ap;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        const auto r = roofing_step(roofing, input.price);
        if (!r) return std::nullopt;
        window.push(*r);
        if (!window.full()) return std::nullopt;
        correlate();
        max_power = max_power * 0.995;
        if (table.empty()) spectrum_computed();
        else spectrum_from_table();
        return only_finite(dominant_period());
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(max_period + AVG_LENGTH); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

private:
    // The lags 3 to M of the spectrum sums.
    static uint64_t lags(uint64_t M) { return M - 2; }
    static double angle(uint64_t lag, uint64_t period) {
        return (static_cast<double>(lag) * TWO_PI) / static_cast<double>(period);
    }

    // The Pearson correlation of the newest three values with the three starting `lag` back.
    void correlate() {
        const std::span<const double> f = window.newest_first();
        const double x0 = f[0], x1 = f[1], x2 = f[2];
        const double sx = ((0.0 + x0) + x1) + x2;
        const double sxx = x0 * x0 + x1 * x1 + x2 * x2;
        const double x_spread = 3.0 * sxx - sx * sx;
        for (uint64_t lag = 0; lag <= max_period; ++lag) {
            const double y0 = f[lag], y1 = f[lag + 1], y2 = f[lag + 2];
            const double sy = ((0.0 + y0) + y1) + y2;
            const double syy = y0 * y0 + y1 * y1 + y2 * y2;
            const double sxy = ((0.0 + x0 * y0) + x1 * y1) + x2 * y2;
            const double den = x_spread * (3.0 * syy - sy * sy);
            corr[lag] = den > 0.0 ? (3.0 * sxy - sx * sy) / std::sqrt(den) : 0.0;
        }
    }

    void record_power(uint64_t period, double c, double s) {
        const double q = c * c + s * s;
        double& pw = power[period];
        pw = 0.2 * q * q + 0.8 * pw;
        if (pw > max_power) max_power = pw;
    }

    // Four periods at a time: each keeps its own sums in lag order, and the four chains run side
    // by side instead of waiting on one another.
    void spectrum_from_table() {
        const uint64_t count = lags(max_period);
        const double* corr_at = corr.data() + AVG_LENGTH;
        uint64_t p = m;
        for (; p + 3 <= max_period; p += 4) {
            const double* row = table.data() + 2 * (p - m) * count;
            double c[4] = {0.0, 0.0, 0.0, 0.0};
            double s[4] = {0.0, 0.0, 0.0, 0.0};
            for (uint64_t k = 0; k < count; ++k) {
                const double v = corr_at[k];
                for (uint64_t j = 0; j < 4; ++j) {
                    c[j] += v * row[2 * (j * count + k)];
                    s[j] += v * row[2 * (j * count + k) + 1];
                }
            }
            for (uint64_t j = 0; j < 4; ++j) record_power(p + j, c[j], s[j]);
        }
        for (; p <= max_period; ++p) {
            const double* row = table.data() + 2 * (p - m) * count;
            double c = 0.0;
            double s = 0.0;
            for (uint64_t k = 0; k < count; ++k) {
                c += corr_at[k] * row[2 * k];
                s += corr_at[k] * row[2 * k + 1];
            }
            record_power(p, c, s);
        }
    }

    void spectrum_computed() {
        for (uint64_t p = m; p <= max_period; ++p) {
            double c = 0.0;
            double s = 0.0;
            for (uint64_t lag = AVG_LENGTH; lag <= max_period; ++lag) {
                const double t = angle(lag, p);
                c += corr[lag] * std::cos(t);
                s += corr[lag] * std::sin(t);
            }
            record_power(p, c, s);
        }
    }

    double dominant_period() const {
        const double low = static_cast<double>(m);
        if (!(max_power > 0.0)) return low;
        double spx = 0.0;
        double sp = 0.0;
        for (uint64_t p = m; p <= max_period; ++p) {
            const double w = power[p] / max_power;
            if (w >= 0.5) {
                spx = spx + w * static_cast<double>(p);
                sp = sp + w;
            }
        }
        if (!(sp > 0.0)) return low;
        double value = spx / sp;
        if (value < low) value = low;
        if (value > static_cast<double>(max_period)) value = static_cast<double>(max_period);
        return value;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AutocorrelationPeriodogram)
