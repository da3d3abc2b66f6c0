// PearsonCorrelation: the correlation of the two markets' prices over the last n pairs.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/paired_shifted_sums.hpp"

namespace tarvex::indicators {

// Takes one own price and one reference price per update, lets push_levels add the pair to the
// shared sliding sums, and turns the window's moments into a correlation. The sums are the only
// numeric state, and when push_levels yields no reading the update has no value.
class PearsonCorrelation final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    PairedShiftedSums sums;           // x = own, y = reference
    std::string reference;

    static std::expected<PearsonCorrelation, IndicatorError> create(uint64_t period) {
        // A single pair has no variance to divide by, so two is the smallest usable window.
        if (auto ok = check_min_window(period, 2, "pearson correlation needs period >= 2"); !ok)
            return std::unexpected(ok.error());
        PearsonCorrelation kind;
        kind.sums = PairedShiftedSums(period);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto reading = push_levels(input, reference, sums);
        if (!reading) return std::nullopt;
        const PairMoments& m = reading->moments;
        // The second argument is the plain product of both variances; no square root is taken on
        // this side.
        return only_finite(clamped_correlation(m.cov, m.var_x * m.var_y));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(sums.period()); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(PearsonCorrelation)
