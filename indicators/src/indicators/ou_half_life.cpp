// OuHalfLife: the half-life, in inputs, of the price spread's reversion to its mean, from the
// regression of each spread's change on the spread before it over the last n spreads.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"
#include "tarvex/indicators/spread_regression.hpp"

namespace tarvex::indicators {

class OuHalfLife final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    SpreadRegression spreads;
    std::string reference;

    static constexpr double MINUS_LN_2 = -0.6931471805599453;

    static std::expected<OuHalfLife, IndicatorError> create(uint64_t period) {
        if (auto ok = check_min_window(period, 3, "OU half-life needs period >= 3"); !ok)
            return std::unexpected(ok.error());
        OuHalfLife kind;
        kind.spreads = SpreadRegression(period);
        return kind;
    }

    // A slope of 0 or above means no reversion: 0 rather than a negative or infinite half-life.
    std::optional<double> update(const IndicatorInput& input) override {
        const auto b = spreads.push(input, reference, SpreadResponse::Change);
        if (!b) return std::nullopt;
        if (*b >= 0.0) return 0.0;
        return only_finite(MINUS_LN_2 / *b);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(spreads.period()); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OuHalfLife)
