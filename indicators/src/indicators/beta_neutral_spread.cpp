// BetaNeutralSpread: the residual of the newest pair of prices from the regression line of the
// own market on the reference market over the last n pairs.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/paired_shifted_sums.hpp"

namespace tarvex::indicators {

class BetaNeutralSpread final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    PairedShiftedSums sums;           // x = own, y = reference
    std::string reference;

    static std::expected<BetaNeutralSpread, IndicatorError> create(uint64_t period) {
        if (auto ok = check_min_window(period, 2, "beta-neutral spread needs period >= 2"); !ok)
            return std::unexpected(ok.error());
        BetaNeutralSpread kind;
        kind.sums = PairedShiftedSums(period);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto reading = push_levels(input, reference, sums);
        if (!reading) return std::nullopt;
        const PairMoments& m = reading->moments;
        const PairPrices& newest = reading->prices;
        const auto beta = m.beta();
        if (!beta) return only_finite(newest.own - m.mean_x);
        return only_finite(newest.own - (m.mean_x - m.mean_y * *beta + newest.reference * *beta));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(sums.period()); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(BetaNeutralSpread)
