// Beta: the regression slope of the own market's price on the reference market's over the last n
// pairs of prices.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/paired_shifted_sums.hpp"

namespace tarvex::indicators {

class Beta final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    PairedShiftedSums sums;           // x = own, y = reference
    std::string reference;

    static std::expected<Beta, IndicatorError> create(uint64_t period) {
        if (auto ok = check_min_window(period, 2, "beta needs period >= 2"); !ok) return std::unexpected(ok.error());
        Beta kind;
        kind.sums = PairedShiftedSums(period);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto reading = push_levels(input, reference, sums);
        if (!reading) return std::nullopt;
        // A flat reference explains nothing: 0.
        return only_finite(reading->moments.beta().value_or(0.0));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(sums.period()); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Beta)
