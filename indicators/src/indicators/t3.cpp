// T3: Tillson's average, a weighted blend of the last four of six chained exponential stages.
#include <array>

#include "kind.hpp"
#include "tarvex/indicators/ema_chain.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Feeds each finite price through one EMA chain and mixes four of its stage values with weights
// that create works out once from v. The weights sum to 1, so a steady price comes out unchanged.
// No value appears until the chain reports all its stages.
class T3 final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, volume factor v
    std::optional<double> last;
    EmaChain<6> chain;
    uint64_t n = 0;
    double v = 0.0;
    double c1 = 0.0, c2 = 0.0, c3 = 0.0, c4 = 0.0;

    static std::expected<T3, IndicatorError> create(uint64_t n, double v) {
        auto chain = EmaChain<6>::create(n);
        if (!chain) return std::unexpected(chain.error());
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too.
        if (!(v >= 0.0 && v <= 1.0))
            return std::unexpected(IndicatorError::invalid_period("T3 volume factor must be a finite value in [0.0, 1.0]"));
        T3 t3;
        t3.chain = *chain;
        t3.n = n;
        t3.v = v;
        const double cube = v * (v * v);
        // With v = 0.7 the weights are -0.343, 2.499, -6.069 and 4.913; with v = 0 only c4 = 1 is
        // left and the result is e[2] alone.
        t3.c1 = -cube;
        t3.c2 = (v * v) * 3 + cube * 3;
        t3.c3 = ((v * v) * -6 - v * 3) - cube * 3;
        t3.c4 = (v * v) * 3 + ((v * 3 + 1) + cube);
        return t3;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        std::array<double, 6> e;
        // The finite test comes first, so a bad price never enters the recursive chain.
        if (!std::isfinite(input.price) || !chain.step(input.price, e)) return std::nullopt;
        last = ((e[5] * c1 + e[4] * c2) + e[3] * c3) + e[2] * c4;
        return only_finite(*last);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // Six stages each wait for n values and share one with the stage before: 6 * (n - 1) + 1, so n
    // = 5 gives 25.
    size_t warmup() const override { return static_cast<size_t>(6 * n - 5); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(T3)
