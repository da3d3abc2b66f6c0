// SpreadAr1Coefficient: the first-order autoregression coefficient of the price spread own - ref
// over the last n spreads.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/spread_regression.hpp"

namespace tarvex::indicators {

// Hands each input to a rolling regression over the price spreads and reports its result when
// finite. The regression holds the window and the period; this class picks the response and
// supplies the reference.
class SpreadAr1Coefficient final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    SpreadRegression spreads;
    std::string reference;

    static std::expected<SpreadAr1Coefficient, IndicatorError> create(uint64_t period) {
        // n spreads form n - 1 pairs of a spread and its successor, and a slope needs at least two
        // pairs, hence 3.
        if (auto ok = check_min_window(period, 3, "AR(1) spread coefficient needs period >= 3"); !ok)
            return std::unexpected(ok.error());
        SpreadAr1Coefficient kind;
        kind.spreads = SpreadRegression(period);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Next makes the following spread the response: spreads 1, 2, 4 pair as (1, 2) and (2, 4),
        // a coefficient of 2.
        return only_finite(spreads.push(input, reference, SpreadResponse::Next));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(spreads.period()); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SpreadAr1Coefficient)
