// Rocr100: the ratio of the price to the price n inputs back, times 100 (0 over an old price of 0).
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/lookback.hpp"

namespace tarvex::indicators {

// Compares each price with an older one kept by LookbackState, which also judges the period in
// create. update passes the state a finite price and the ratio function rocr100_of, then filters
// the result through only_finite.
class Rocr100 final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    LookbackState lookback;

    static std::expected<Rocr100, IndicatorError> create(uint64_t n) {
        auto lookback = LookbackState::create(n);
        if (!lookback) return std::unexpected(lookback.error());
        Rocr100 kind;
        kind.lookback = std::move(*lookback);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Skipped before the step, so a bad price never enters the lookback and the distance n
        // counts finite prices only.
        if (!std::isfinite(input.price)) return std::nullopt;
        return only_finite(lookback.step(input.price, &rocr100_of));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // With n = 3 the fourth price is the first that has one three back.
    size_t warmup() const override { return slots::window_plus_one_warmup(lookback.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Rocr100)
