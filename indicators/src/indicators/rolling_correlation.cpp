// RollingCorrelation: the correlation of the two markets' price changes over the last n pairs of
// changes.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/paired_shifted_sums.hpp"

namespace tarvex::indicators {

// Correlates the price changes of two markets. push_changes takes the input, the reference name,
// the previous pair and the sums, and gives back moments once it has them; update then scales the
// covariance by the two variances. previous and sums belong together, as each change is measured
// from the pair before.
class RollingCorrelation final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    PreviousPair previous;
    PairedShiftedSums sums;           // x = own change, y = reference change
    std::string reference;

    static std::expected<RollingCorrelation, IndicatorError> create(uint64_t period) {
        // A single pair of changes has no spread about its own mean, so a correlation needs two at
        // least.
        if (auto ok = check_min_window(period, 2, "rolling correlation needs period >= 2"); !ok)
            return std::unexpected(ok.error());
        RollingCorrelation kind;
        kind.sums = PairedShiftedSums(period);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto moments = push_changes(input, reference, previous, sums);
        if (!moments) return std::nullopt;
        return only_finite(clamped_correlation(moments->cov, moments->var_x * moments->var_y));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The first pair of prices gives no change, so n changes take n + 1 pairs.
    size_t warmup() const override { return slots::window_plus_one_warmup(sums.period()); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RollingCorrelation)
