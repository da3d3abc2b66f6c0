// Alpha: the own market's mean price over the last n pairs beyond what its beta on the reference
// market explains, both measured above the risk-free return.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/paired_shifted_sums.hpp"

namespace tarvex::indicators {

class Alpha final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, risk_free
    PairedShiftedSums sums;                 // x = own, y = reference
    double risk_free = 0.0;
    std::string reference;

    static std::expected<Alpha, IndicatorError> create(uint64_t period, double risk_free) {
        if (auto ok = check_min_window(period, 2, "alpha needs period >= 2"); !ok) return std::unexpected(ok.error());
        Alpha kind;
        kind.sums = PairedShiftedSums(period);
        kind.risk_free = risk_free;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto reading = push_levels(input, reference, sums);
        if (!reading) return std::nullopt;
        const PairMoments& m = reading->moments;
        const auto beta = m.beta();
        if (!beta) return only_finite(m.mean_x - risk_free);
        return only_finite(m.mean_x - (risk_free + *beta * (m.mean_y - risk_free)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(sums.period()); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Alpha)
