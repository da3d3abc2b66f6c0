// Dema: the double exponential average, (e1 + e1) - e2 over two chained stages of period n.
#include "kind.hpp"
#include "tarvex/indicators/ema_chain.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Hands each price to a shared two-stage average kernel, which keeps all the state, and passes on
// its result once that is finite; period errors come from the kernel's own factory.
class Dema final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    DemaState state;

    static std::expected<Dema, IndicatorError> create(uint64_t n) {
        auto state = DemaState::create(n);
        if (!state) return std::unexpected(state.error());
        Dema dema;
        dema.state = *state;
        return dema;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return only_finite(dema_update(state, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The second stage takes its first input at price n and needs n of them, so the count is n +
    // (n - 1). Period 10 gives 19.
    size_t warmup() const override { return static_cast<size_t>(2 * state.n - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Dema)
