// Rsi: the relative strength index with Wilder smoothing, 0 to 100.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/rsi_kernel.hpp"

namespace tarvex::indicators {

// Wraps a shared kernel: create builds the kernel's state and passes on its error, and update
// hands the price to rsi_update, which advances that state in place.
class Rsi final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    RsiState state;

    static std::expected<Rsi, IndicatorError> create(uint64_t n) {
        auto state = RsiState::create(n);
        if (!state) return std::unexpected(state.error());
        Rsi rsi;
        rsi.state = std::move(*state);
        return rsi;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return only_finite(rsi_update(state, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The index works on price changes, and n changes take n + 1 prices: a period of 14 needs 15.
    // The period is read from the state, which holds the one copy of it.
    size_t warmup() const override { return slots::window_plus_one_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Rsi)
