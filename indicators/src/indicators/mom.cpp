// Mom: the price less the price n inputs back.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/lookback.hpp"

namespace tarvex::indicators {

// Passes each finite price to a lookback of n inputs, which pairs it with the price n steps
// earlier and applies momentum_of to the two. With n = 2, prices 10, 11, 15 give 5 on the third.
class Mom final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    LookbackState lookback;

    static std::expected<Mom, IndicatorError> create(uint64_t n) {
        auto lookback = LookbackState::create(n);
        if (!lookback) return std::unexpected(lookback.error());
        Mom kind;
        kind.lookback = std::move(*lookback);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // A skipped price does not count as a step, so "n back" means n finite prices back.
        if (!std::isfinite(input.price)) return std::nullopt;
        return only_finite(lookback.step(input.price, &momentum_of));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(lookback.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Mom)
