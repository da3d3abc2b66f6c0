// Cci: the commodity channel index, the distance of the typical price from its mean over the last
// n candles in units of 0.015 times their mean absolute deviation.
#include "kind.hpp"
#include "tarvex/indicators/cci_kernel.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class Cci final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    CciState state;

    static std::expected<Cci, IndicatorError> create(uint64_t n) {
        auto state = CciState::create(n);
        if (!state) return std::unexpected(state.error());
        Cci cci;
        cci.state = std::move(*state);
        return cci;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        return only_finite(cci_update(state, *input.candle));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Cci)
