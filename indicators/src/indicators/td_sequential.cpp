// TdSequential: TdCountdown's state machine reporting the setup count, with the countdown and
// the direction (+1 buy, -1 sell, 0 none) beside it.
#include "kind.hpp"
#include "tarvex/indicators/named_outputs.hpp"
#include "tarvex/indicators/td_sequential.hpp"

namespace tarvex::indicators {

// Advances the shared setup and countdown state by one candle, then reads three signed figures
// from it and publishes them together. The setup count doubles as the main result, so the returned
// value and the first named output agree. When there is no candle or the state has no answer yet,
// the named outputs are cleared along with the result.
class TdSequential final : public Indicator {
public:
    // setup lag, setup length, countdown lag, countdown length
    using Params = ParamList<Whole, Whole, Whole, Whole>;
    static constexpr std::array<std::string_view, 3> NAMES{"setup", "countdown", "direction"};
    TdSequentialState state;
    NamedOutputs<3> latest{NAMES};

    static std::expected<TdSequential, IndicatorError> create(uint64_t setup_lag, uint64_t setup_length,
                                                              uint64_t countdown_lag, uint64_t countdown_length) {
        return with_countdown_state<TdSequential>(setup_lag, setup_length, countdown_lag, countdown_length);
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // The candle test must stay on the left: it guards the dereference and keeps the state
        // from advancing on an input without a candle.
        if (!input.candle || !state.advance(*input.candle, CountdownRule::Sequential)) {
            latest.clear();
            return std::nullopt;
        }
        // Read after advance, so the count includes the current candle.
        const double setup = state.setup.signed_count();
        // The values must follow the order of NAMES, as they are matched by position.
        latest.publish({setup, state.signed_countdown(), state.signed_direction()});
        return setup;
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return state.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdSequential)
