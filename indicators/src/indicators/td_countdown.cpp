// TdCountdown: the DeMark sequential countdown that follows a completed setup, + in the buy
// direction, - in the sell direction, 0 before the first setup completes.
#include "kind.hpp"
#include "tarvex/indicators/td_sequential.hpp"

namespace tarvex::indicators {

class TdCountdown final : public Indicator {
public:
    // setup lag, setup length, countdown lag, countdown length
    using Params = ParamList<Whole, Whole, Whole, Whole>;
    TdSequentialState state;

    static std::expected<TdCountdown, IndicatorError> create(uint64_t setup_lag, uint64_t setup_length,
                                                             uint64_t countdown_lag, uint64_t countdown_length) {
        return with_countdown_state<TdCountdown>(setup_lag, setup_length, countdown_lag, countdown_length);
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        if (!state.advance(*input.candle, CountdownRule::Sequential)) return std::nullopt;
        return state.signed_countdown();
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return state.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdCountdown)
