// GeneralizedDema: e1 * (v + 1) - e2 * v over two chained exponential stages; v = 1 is Dema.
#include <array>

#include "kind.hpp"
#include "tarvex/indicators/ema_chain.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Feeds each finite price through two chained exponential stages and blends their outputs, so that
// the second stage takes back part of the first one's lag. The factor v sets how much: v = 0
// leaves the first stage alone, v = 1 gives 2 * e1 - e2. The chain is the only state that updates
// change.
class GeneralizedDema final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, volume factor v
    uint64_t n = 0;
    double v = 0.0;
    DemaState chain;

    static std::expected<GeneralizedDema, IndicatorError> create(uint64_t n, double v) {
        auto chain = DemaState::create(n);
        if (!chain) return std::unexpected(chain.error());
        // Written as a negated range test so that a NaN factor, which fails both comparisons, is
        // refused too.
        if (!(v >= 0.0 && v <= 1.0))
            return std::unexpected(IndicatorError::invalid_period("GD volume factor must be a finite value in [0.0, 1.0]"));
        GeneralizedDema gd;
        gd.n = n;
        gd.v = v;
        gd.chain = *chain;
        return gd;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        std::array<double, 2> e;
        // The finiteness test comes first, so a bad price never enters the chain; e has no initial
        // values and is read only after step succeeds.
        if (!std::isfinite(input.price) || !chain.step(input.price, e)) return std::nullopt;
        return only_finite(e[0] * (v + 1) - e[1] * v);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(2 * n - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(GeneralizedDema)
