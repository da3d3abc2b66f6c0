// Trix: the percentage change from one input to the next of the triple exponential average.
#include <array>

#include "kind.hpp"
#include "tarvex/indicators/ema_chain.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class Trix final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<double> previous;  // the previous triple-smoothed value
    EmaChain<3> chain;

    static std::expected<Trix, IndicatorError> create(uint64_t n) {
        auto chain = EmaChain<3>::create(n);
        if (!chain) return std::unexpected(chain.error());
        Trix trix;
        trix.chain = *chain;
        return trix;
    }

    // The first value comes one input after the third average has its first.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        std::array<double, 3> values;
        if (!chain.step(input.price, values)) return std::nullopt;
        const double e = values[2];
        const auto p = std::exchange(previous, e);
        if (!p) return std::nullopt;
        return only_finite(*p == 0.0 ? 0.0 : ((e - *p) * 100.0) / *p);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(3 * chain.n - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Trix)
