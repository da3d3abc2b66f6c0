// GrangerCausality: the F-statistic of whether the reference market's last `lag` prices improve
// a least-squares prediction of the own market's price beyond its own last `lag` prices, over
// the last n pairs.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/least_squares.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class GrangerCausality final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, lag
    // Each update's fits take O(period * (2 * lag + 1)^2); the lag is capped so that one update
    // stays bounded in time and in the storage sized here.
    static constexpr uint64_t MAX_LAG = 100;

    Ring<PairPrices> window;
    // The normal equations of the unrestricted fit; the restricted fit reads their leading block,
    // the same sums in the same order.
    LeastSquares fits;
    uint64_t period = 0;
    uint64_t lag = 0;
    std::string reference;

    static std::expected<GrangerCausality, IndicatorError> create(uint64_t period, uint64_t lag) {
        if (lag == 0) return std::unexpected(IndicatorError::invalid_period("granger causality needs lag >= 1"));
        if (lag > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        if (period < 3 * lag + 2)
            return std::unexpected(IndicatorError::invalid_period("granger causality needs period >= 3*lag + 2"));
        if (lag > MAX_LAG) return std::unexpected(IndicatorError::invalid_period("granger causality needs lag <= 100"));
        GrangerCausality kind;
        kind.window = Ring<PairPrices>(period);
        kind.fits = LeastSquares(2 * lag + 1);
        kind.period = period;
        kind.lag = lag;
        return kind;
    }

    // A fit that is singular, or an F of 0 or below (the reference lags helping only through
    // rounding), reads 0; an F that is not finite is not answered.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!push_pair(input, reference, window)) return std::nullopt;
        const size_t restricted = lag + 1;
        const size_t unrestricted = 2 * lag + 1;
        const size_t observations = period - lag;
        // Observation i is t = lag + i: the response own_t, the regressors 1, own_(t-1) ..
        // own_(t-lag), then ref_(t-1) .. ref_(t-lag).
        const auto rows = [&](size_t i, std::span<double> x) {
            const size_t t = lag + i;
            x[0] = 1.0;
            for (size_t l = 1; l <= lag; ++l) {
                const PairPrices& back = window[t - l];
                x[l] = back.own;
                x[lag + l] = back.reference;
            }
            return window[t].own;
        };
        fits.accumulate(unrestricted, observations, -0.0, rows);
        if (!fits.solve(restricted)) return 0.0;
        const double ssr_restricted = fits.residual_sum(observations, rows);
        if (!fits.solve(unrestricted)) return 0.0;
        const double ssr_unrestricted = fits.residual_sum(observations, rows);
        const double f = ((ssr_restricted - ssr_unrestricted) / static_cast<double>(lag)) /
                         (ssr_unrestricted / static_cast<double>(observations - unrestricted));
        if (f <= 0.0) return 0.0;
        return only_finite(f);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(GrangerCausality)
