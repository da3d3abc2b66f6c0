// TdCombo: the DeMark combo countdown that follows a completed setup; a candle counts only when
// its close also passes the previous close and its low (high) the previous low (high).
#include "kind.hpp"
#include "tarvex/indicators/td_sequential.hpp"

namespace tarvex::indicators {

class TdCombo final : public Indicator {
public:
    // setup lag, setup length, countdown lag, countdown length
    using Params = ParamList<Whole, Whole, Whole, Whole>;
    TdSequentialState state;  // the qualifier close stays unused: the combo rule has none

    static std::expected<TdCombo, IndicatorError> create(uint64_t setup_lag, uint64_t setup_length,
                                                         uint64_t countdown_lag, uint64_t countdown_length) {
        return with_countdown_state<TdCombo>(setup_lag, setup_length, countdown_lag, countdown_length);
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        if (!state.advance(*input.candle, CountdownRule::Combo)) return std::nullopt;
        return state.signed_countdown();
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return state.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdCombo)
