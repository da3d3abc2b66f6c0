// Trima: the triangular average, a mean of length ceil(n / 2) averaged again over floor(n / 2) + 1.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/trima_kernel.hpp"

namespace tarvex::indicators {

// Feeds each price to a kernel whose single state object carries the averages from one update to
// the next, and passes on finite results only. The state is built before the indicator, so a
// period it rejects comes back as the kernel's own error.
class Trima final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    TrimaState state;

    static std::expected<Trima, IndicatorError> create(uint64_t n) {
        auto state = TrimaState::create(n);
        if (!state) return std::unexpected(state.error());
        Trima trima;
        trima.state = std::move(*state);
        return trima;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return only_finite(trima_update(state, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The two lengths add up to n + 1 and the stages share one input, so n prices fill both: for n
    // = 4, 2 + 3 - 1 = 4.
    size_t warmup() const override { return slots::window_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Trima)
