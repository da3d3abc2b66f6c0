// TdRiskLevel: DeMark's risk levels, the lowest low of the last completed buy setup less that
// candle's true range (buy_risk) and the highest high of the last completed sell setup plus
// its true range (sell_risk).
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/td_setup.hpp"

namespace tarvex::indicators {

class TdRiskLevel final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // setup lag, setup length
    static constexpr std::array<std::string_view, 2> NAMES{"buy_risk", "sell_risk"};
    // The extreme of a run in progress and the true range of the candle that made it.
    struct Run {
        bool active = false;
        double extreme = 0.0;
        double true_range = 0.0;
    };
    std::optional<model::Candle> previous;
    TdSetupCounter setup;
    Run buy_run;   // its lowest low
    Run sell_run;  // its highest high
    std::optional<double> buy_risk;
    std::optional<double> sell_risk;
    NamedOutputs<2> latest{NAMES};

    static std::expected<TdRiskLevel, IndicatorError> create(uint64_t lag, uint64_t length) {
        return with_setup_counter<TdRiskLevel>(lag, length);
    }

    // Nothing until both a buy and a sell setup have completed. An equal extreme keeps the
    // earlier candle and its true range.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) {
            latest.clear();
            return std::nullopt;
        }
        const model::Candle& c = *input.candle;
        double true_range = c.high - c.low;
        if (previous) {
            true_range = std::fmax(std::fmax(true_range, std::fabs(c.high - previous->close)),
                                   std::fabs(c.low - previous->close));
        }
        const auto side = setup.push(c.close);
        previous = c;
        if (!side) {
            latest.clear();
            return std::nullopt;
        }
        switch (*side) {
            case SetupSide::Buy:
                if (!(buy_run.active && buy_run.extreme <= c.low)) buy_run = {true, c.low, true_range};
                buy_run.active = true;
                sell_run.active = false;
                if (setup.buy_completed()) buy_risk = buy_run.extreme - buy_run.true_range;
                break;
            case SetupSide::Sell:
                if (!(sell_run.active && sell_run.extreme >= c.high)) sell_run = {true, c.high, true_range};
                sell_run.active = true;
                buy_run.active = false;
                if (setup.sell_completed()) sell_risk = sell_run.extreme + sell_run.true_range;
                break;
            case SetupSide::None:
                buy_run.active = false;
                sell_run.active = false;
                break;
        }
        if (!buy_risk || !sell_risk) {
            latest.clear();
            return std::nullopt;
        }
        return publish_if_finite(latest, {*buy_risk, *sell_risk});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(setup.lag); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdRiskLevel)
