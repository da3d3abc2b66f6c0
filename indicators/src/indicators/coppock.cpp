// Coppock: the Coppock curve, the weighted mean of the last w sums of two rates of change.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/lookback.hpp"
#include "tarvex/indicators/wma_kernel.hpp"

namespace tarvex::indicators {

// Each finite price drives two lookbacks, and once both give a rate, their sum feeds one weighted
// average whose value is the result. The average advances only on those sums, so its window starts
// filling after the longer lookback is ready.
class Coppock final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // rate-of-change periods p1 and p2, weighted period w
    LookbackState first;
    LookbackState second;
    WmaState weighted;

    static std::expected<Coppock, IndicatorError> create(uint64_t p1, uint64_t p2, uint64_t w) {
        if (p1 == 0 || p2 == 0 || w == 0) return std::unexpected(IndicatorError::zero_period());
        auto first = LookbackState::create(p1);
        if (!first) return std::unexpected(first.error());
        auto second = LookbackState::create(p2);
        if (!second) return std::unexpected(second.error());
        auto weighted = WmaState::create(w);
        if (!weighted) return std::unexpected(weighted.error());
        Coppock c;
        c.first = std::move(*first);
        c.second = std::move(*second);
        c.weighted = std::move(*weighted);
        return c;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        // Both lookbacks step before either result is tested, so the shorter one keeps moving
        // while the longer still fills and both stay on the same price.
        const auto a = first.step(x, &roc_of);
        const auto b = second.step(x, &roc_of);
        if (!a || !b) return std::nullopt;
        return only_finite(wma_update(weighted, *a + *b));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The slower lookback gives its first rate one price after its period, and the average then
    // needs w sums. Periods 14, 11 and 10 give 24: the first sum comes at price 15, the tenth at
    // price 24.
    size_t warmup() const override { return static_cast<size_t>(std::max(first.n, second.n) + weighted.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Coppock)
