// Wma: the linearly weighted mean of the last n prices, weight 1 for the oldest and n for the newest.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/wma_kernel.hpp"

namespace tarvex::indicators {

class Wma final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    WmaState state;

    static std::expected<Wma, IndicatorError> create(uint64_t n) {
        auto state = WmaState::create(n);
        if (!state) return std::unexpected(state.error());
        Wma wma;
        wma.state = std::move(*state);
        return wma;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return only_finite(wma_update(state, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Wma)
