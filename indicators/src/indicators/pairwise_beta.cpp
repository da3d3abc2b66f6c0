// PairwiseBeta: the regression slope of the own market's log returns on the reference market's
// over the last n pairs of returns.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/paired_shifted_sums.hpp"

namespace tarvex::indicators {

class PairwiseBeta final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    PreviousPair previous;
    PairedShiftedSums sums;           // x = own return, y = reference return
    std::string reference;

    static std::expected<PairwiseBeta, IndicatorError> create(uint64_t period) {
        if (auto ok = check_min_window(period, 2, "pairwise beta needs period >= 2"); !ok)
            return std::unexpected(ok.error());
        PairwiseBeta kind;
        kind.sums = PairedShiftedSums(period);
        return kind;
    }

    // A price of 0 or below forms no return and leaves the last usable prices in place.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto pair = read_pair(input, reference);
        if (!pair || !(pair->own > 0.0) || !(pair->reference > 0.0)) return std::nullopt;
        const auto before = previous.exchange(*pair);
        if (!before) return std::nullopt;
        const auto moments =
            sums.push_and_read(std::log(pair->own / before->own), std::log(pair->reference / before->reference));
        if (!moments) return std::nullopt;
        return only_finite(moments->beta().value_or(0.0));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(sums.period()); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(PairwiseBeta)
