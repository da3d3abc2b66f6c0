// TreynorRatio: the own market's mean price above the risk-free return per unit of its beta on
// the reference market, over the last n pairs.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/paired_shifted_sums.hpp"

namespace tarvex::indicators {

class TreynorRatio final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, risk_free
    PairedShiftedSums sums;                 // x = own, y = reference
    double risk_free = 0.0;
    std::string reference;

    static std::expected<TreynorRatio, IndicatorError> create(uint64_t period, double risk_free) {
        if (auto ok = check_min_window(period, 2, "treynor ratio needs period >= 2"); !ok)
            return std::unexpected(ok.error());
        TreynorRatio kind;
        kind.sums = PairedShiftedSums(period);
        kind.risk_free = risk_free;
        return kind;
    }

    // A flat reference or a beta of 0 reads 0 rather than an infinite ratio.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto reading = push_levels(input, reference, sums);
        if (!reading) return std::nullopt;
        const PairMoments& m = reading->moments;
        const auto beta = m.beta();
        if (!beta || *beta == 0.0) return 0.0;
        return only_finite((m.mean_x - risk_free) / *beta);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(sums.period()); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TreynorRatio)
