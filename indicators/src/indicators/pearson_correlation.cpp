// PearsonCorrelation: the correlation of the two markets' prices over the last n pairs.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/paired_shifted_sums.hpp"

namespace tarvex::indicators {

class PearsonCorrelation final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    PairedShiftedSums sums;           // x = own, y = reference
    std::string reference;

    static std::expected<PearsonCorrelation, IndicatorError> create(uint64_t period) {
        if (auto ok = check_min_window(period, 2, "pearson correlation needs period >= 2"); !ok)
            return std::unexpected(ok.error());
        PearsonCorrelation kind;
        kind.sums = PairedShiftedSums(period);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto pair = read_pair(input, reference);
        if (!pair) return std::nullopt;
        const auto moments = sums.push_and_read(pair->own, pair->reference);
        if (!moments) return std::nullopt;
        return only_finite(clamped_correlation(moments->cov, moments->var_x * moments->var_y));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(sums.period()); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(PearsonCorrelation)
