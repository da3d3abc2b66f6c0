// TdLines: DeMark's setup trend lines, the highest high of the last completed buy setup
// (resistance) and the lowest low of the last completed sell setup (support).
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/td_setup.hpp"

namespace tarvex::indicators {

class TdLines final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // setup lag, setup length
    static constexpr std::array<std::string_view, 2> NAMES{"resistance", "support"};
    TdSetupCounter setup;
    double run_high = -INFINITY;  // of the buy run in progress, from its first candle
    double run_low = INFINITY;    // of the sell run in progress
    std::optional<double> resistance;
    std::optional<double> support;
    NamedOutputs<2> latest{NAMES};

    static std::expected<TdLines, IndicatorError> create(uint64_t lag, uint64_t length) {
        return with_setup_counter<TdLines>(lag, length);
    }

    // Nothing until both a buy and a sell setup have completed. While a count stays at its cap
    // its level follows the run's extreme; a level is replaced only by the next setup of its side.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) {
            latest.clear();
            return std::nullopt;
        }
        const model::Candle& c = *input.candle;
        const bool buy_running = setup.counts.buy > 0;
        const bool sell_running = setup.counts.sell > 0;
        const auto side = setup.push(c.close);
        if (!side) {
            latest.clear();
            return std::nullopt;
        }
        switch (*side) {
            case SetupSide::Buy:
                run_high = buy_running ? std::fmax(run_high, c.high) : c.high;
                run_low = INFINITY;
                if (setup.buy_completed()) resistance = run_high;
                break;
            case SetupSide::Sell:
                run_low = sell_running ? std::fmin(run_low, c.low) : c.low;
                run_high = -INFINITY;
                if (setup.sell_completed()) support = run_low;
                break;
            case SetupSide::None:
                run_high = -INFINITY;
                run_low = INFINITY;
                break;
        }
        if (!resistance || !support) {
            latest.clear();
            return std::nullopt;
        }
        return publish_if_finite(latest, {*resistance, *support});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(setup.lag); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdLines)
