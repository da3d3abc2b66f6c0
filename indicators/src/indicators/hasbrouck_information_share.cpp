// HasbrouckInformationShare: the own market's share in price discovery, the midpoint of
// Hasbrouck's upper and lower bounds from an error-correction model of both markets' price changes
// fitted over the last n records.
#include <array>

#include "kind.hpp"
#include "tarvex/indicators/linear_solve.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// Turns paired prices into records of changes and lagged terms, then refits two least-squares
// equations, one per market, over the full record window at each accepted pair. The gap
// coefficients and the residual covariance of those fits give an upper and a lower share for the
// own market, and their mean is the answer. update builds the records and share does the fitting
// without changing any state.
class HasbrouckInformationShare final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    // One time t: both changes, the gap z_(t-1) = own_(t-1) - ref_(t-1) and both changes before.
    struct Record {
        double own_change = 0.0;
        double ref_change = 0.0;
        double gap = 0.0;
        double own_change_before = 0.0;
        double ref_change_before = 0.0;
    };

    Ring<PairPrices> recent_prices{2};
    Ring<Record> observations;
    uint64_t period = 0;
    std::string reference;

    static constexpr double NO_EVIDENCE = 0.5;

    static std::expected<HasbrouckInformationShare, IndicatorError> create(uint64_t period) {
        // Each equation has four coefficients, so six records leave more observations than
        // unknowns.
        if (auto ok = check_min_window(period, 6, "information share needs period >= 6"); !ok)
            return std::unexpected(ok.error());
        HasbrouckInformationShare kind;
        kind.observations = Ring<Record>(period);
        kind.period = period;
        return kind;
    }

    // A singular fit or a degenerate residual variance shows no evidence either way: 0.5.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto pair = read_pair(input, reference);
        if (!pair) return std::nullopt;
        // A record spans three times: older is t-2, last is t-1 and the new pair is t. The pop
        // must come before front is read, so that front is t-1, and it also makes room for the
        // push below.
        if (recent_prices.full()) {
            const PairPrices older = recent_prices.pop();
            const PairPrices last = recent_prices.front();
            observations.push_evicting({pair->own - last.own, pair->reference - last.reference,
                                        last.own - last.reference, last.own - older.own,
                                        last.reference - older.reference});
        }
        recent_prices.push(*pair);
        if (!observations.full()) return std::nullopt;
        return share();
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The first two pairs only fill recent_prices and the third makes the first record, so a
    // period of 6 answers from the 8th pair.
    size_t warmup() const override { return static_cast<size_t>(period + 2); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }

    static std::array<double, 4> regressors(const Record& r) {
        return {1.0, r.gap, r.own_change_before, r.ref_change_before};
    }
    static double fitted(const std::array<double, 4>& w, const std::array<double, 4>& b) {
        // Negative zero is the exact neutral start of a sum: adding -0.0 to it keeps the sign,
        // which a start of 0.0 would lose.
        double sum = -0.0;
        for (size_t i = 0; i < 4; ++i) sum += w[i] * b[i];
        return sum;
    }

    double share() const {
        std::array<double, 16> m;
        std::array<double, 4> own_rhs;
        std::array<double, 4> ref_rhs;
        m.fill(-0.0);
        own_rhs.fill(-0.0);
        ref_rhs.fill(-0.0);
        observations.for_each([&](const Record& r) {
            const auto w = regressors(r);
            for (size_t a = 0; a < 4; ++a) {
                for (size_t b = 0; b < 4; ++b) m[a * 4 + b] += w[a] * w[b];
                own_rhs[a] += w[a] * r.own_change;
                ref_rhs[a] += w[a] * r.ref_change;
            }
        });
        std::array<double, 4> own_fit;
        std::array<double, 4> ref_fit;
        // Both equations have the same regressors, so one matrix serves two right-hand sides.
        if (!solve_4x4(m, own_rhs, own_fit) || !solve_4x4(m, ref_rhs, ref_fit)) return NO_EVIDENCE;
        // Index 1 is the gap's place in regressors; changing the order there would silently change
        // what is read here.
        const double a1 = own_fit[1];  // the error-correction speeds
        const double a2 = ref_fit[1];
        double s11 = -0.0;
        double s22 = -0.0;
        double s12 = -0.0;
        observations.for_each([&](const Record& r) {
            const auto w = regressors(r);
            const double e1 = r.own_change - fitted(w, own_fit);
            const double e2 = r.ref_change - fitted(w, ref_fit);
            s11 += e1 * e1;
            s22 += e2 * e2;
            s12 += e1 * e2;
        });
        // The divisor cancels in the shares, since the squared terms and d scale alike.
        const double n = static_cast<double>(period);
        const double var1 = s11 / n;
        const double var2 = s22 / n;
        const double cov = s12 / n;
        // Both deviations are divisors below; the negated tests also catch NaN.
        if (!(var1 > 0.0) || !(var2 > 0.0)) return NO_EVIDENCE;
        // The variance of the common efficient price, with weights psi = (a2, -a1).
        const double d = a2 * a2 * var1 + a1 * a1 * var2 - 2.0 * a2 * a1 * cov;
        if (!(d > 0.0)) return NO_EVIDENCE;
        const double sd1 = std::sqrt(var1);
        const double sd2 = std::sqrt(var2);
        // Here the own market comes first and is credited with the shared part of the residuals.
        // With a1 = -0.1, a2 = 0.3, both variances 1 and cov = 0.5, d is 0.13, the term 0.35 and
        // the upper share about 0.942.
        const double upper_term = a2 * sd1 - a1 * cov / sd1;
        const double share_first = upper_term * upper_term / d;
        const double upper = share_first > 1.0 ? 1.0 : share_first;
        // Now the reference comes first and takes the shared part, and the own market keeps the
        // rest. The same numbers give a term of 0.25, a lower share of about 0.519 and an answer
        // of about 0.731. With cov = 0 both bounds agree.
        const double lower_term = a2 * cov / sd2 - a1 * sd2;
        const double lower = clamp_unit(1.0 - lower_term * lower_term / d);
        const double value = (upper + lower) / 2.0;
        // The clamps let NaN through, as when an overflow gives infinity over infinity, so it is
        // caught here.
        return std::isnan(value) ? NO_EVIDENCE : value;
    }
    static double clamp_unit(double v) {
        if (v < 0.0) return 0.0;
        if (v > 1.0) return 1.0;
        return v;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HasbrouckInformationShare)
