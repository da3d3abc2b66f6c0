// Cointegration: the Engle-Granger test of the two markets over the last n pairs: the hedge ratio
// of own on ref, the newest residual, and the augmented Dickey-Fuller statistic of the residuals
// with adf_lags lagged changes, no constant and no trend.
#include <vector>

#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/least_squares.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/paired_shifted_sums.hpp"

namespace tarvex::indicators {

class Cointegration final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, adf_lags
    // Each update's regression takes O(period * (adf_lags + 1)^2); the lag count is capped so that
    // one update stays bounded in time and in the storage sized here.
    static constexpr uint64_t MAX_ADF_LAGS = 100;

    NamedOutputs<3> fields{{"hedge_ratio", "spread", "adf_stat"}};
    PairedShiftedSums sums;  // x = own, y = reference
    uint64_t adf_lags = 0;
    // Working storage of every update, sized once: the residuals, their changes, and the normal
    // equations of the augmented regression.
    std::vector<double> residuals;
    std::vector<double> changes;  // changes[j] = e_j - e_(j-1), from j = 1
    LeastSquares adf;
    std::string reference;

    static std::expected<Cointegration, IndicatorError> create(uint64_t period, uint64_t adf_lags) {
        // period >= 2 * adf_lags + 4, written so that no lag count can overflow it.
        if (period < 4 || (period - 4) / 2 < adf_lags)
            return std::unexpected(IndicatorError::invalid_period("cointegration needs period >= 2*adf_lags + 4"));
        if (adf_lags > MAX_ADF_LAGS)
            return std::unexpected(IndicatorError::invalid_period("cointegration needs adf_lags <= 100"));
        Cointegration kind;
        kind.sums = PairedShiftedSums(period);
        kind.adf_lags = adf_lags;
        kind.residuals.assign(period, 0.0);
        kind.changes.assign(period, 0.0);
        kind.adf = LeastSquares(adf_lags + 1);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto pair = read_pair(input, reference, fields);
        if (!pair) return std::nullopt;
        const auto moments = sums.push_and_read(pair->own, pair->reference);
        if (!moments) {
            fields.clear();
            return std::nullopt;
        }
        // A flat reference leaves the own mean as the whole fit.
        const auto slope = moments->beta();
        const double beta = slope.value_or(0.0);
        const double alpha = slope ? moments->mean_x - moments->mean_y * beta : moments->mean_x;
        const auto& window = sums.window();
        const size_t n = window.size();
        for (size_t i = 0; i < n; ++i) residuals[i] = window[i].x - (alpha + window[i].y * beta);
        for (size_t j = 1; j < n; ++j) changes[j] = residuals[j] - residuals[j - 1];
        return publish_if_finite(fields, {beta, residuals[n - 1], adf_statistic(n)});
    }
    IndicatorOutputs outputs() const override { return fields.view(); }
    size_t warmup() const override { return slots::window_warmup(sums.period()); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }

    // The t-statistic of gamma in de_t = gamma * e_(t-1) + sum of c_i * de_(t-i) (i = 1 .. p) over
    // t = p + 1 .. n - 1; 0 when the regression is singular or its variance is not positive.
    double adf_statistic(size_t n) {
        const size_t p = adf_lags;
        const size_t k = p + 1;
        const size_t observations = n - k;
        const auto rows = [&](size_t i, std::span<double> x) {
            const size_t t = i + k;
            x[0] = residuals[t - 1];
            for (size_t lag = 1; lag <= p; ++lag) x[lag] = changes[t - lag];
            return changes[t];
        };
        adf.accumulate(k, observations, 0.0, rows);
        if (!adf.solve(k)) return 0.0;
        const double gamma = adf.coefficients()[0];
        const double ssr = adf.residual_sum(observations, rows);
        const auto c00 = adf.first_inverse_diagonal(k);
        if (!c00) return 0.0;
        const double variance = ssr / static_cast<double>(n - 2 * k) * *c00;
        if (!(variance > 0.0)) return 0.0;
        return gamma / std::sqrt(variance);
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Cointegration)
