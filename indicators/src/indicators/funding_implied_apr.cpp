// FundingImpliedApr: the funding rate scaled to a year of funding intervals.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Multiplies the funding rate of each derivatives input by a fixed number of intervals per year.
// Nothing carries over between inputs, so the first one with derivatives data can already give a
// value.
class FundingImpliedApr final : public Indicator {
public:
    using Params = ParamList<Real>;  // intervals_per_year
    double intervals_per_year = 0.0;

    static std::expected<FundingImpliedApr, IndicatorError> create(double intervals_per_year) {
        // NaN and infinity fail the isfinite test, while zero and negative counts fail the
        // comparison.
        if (!(std::isfinite(intervals_per_year) && intervals_per_year > 0.0))
            return std::unexpected(IndicatorError::invalid_parameter("intervals_per_year must be finite and positive"));
        FundingImpliedApr kind;
        kind.intervals_per_year = intervals_per_year;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.derivatives) return std::nullopt;
        // The scaling is linear, without compounding: a rate of 0.0001 over 1095 intervals gives
        // 0.1095, a fraction and not a percentage.
        return only_finite(input.derivatives->funding_rate * intervals_per_year);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FundingImpliedApr)
