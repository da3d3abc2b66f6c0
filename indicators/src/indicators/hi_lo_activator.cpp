// HiLoActivator: the simple averages of the highs and of the lows, the low one answered while
// long and the high one while short; a close beyond the previous candle's averages switches.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class HiLoActivator final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    struct Averages {
        double high;
        double low;
    };
    std::optional<Averages> previous;
    WindowSum highs;  // summed afresh every n pushes
    WindowSum lows;
    uint64_t period = 0;
    bool is_long = true;

    static std::expected<HiLoActivator, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        HiLoActivator kind;
        kind.highs = WindowSum(n, n);
        kind.lows = WindowSum(n, n);
        kind.period = n;
        return kind;
    }

    // The close is compared with, and the answer taken from, the previous candle's averages.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        highs.push(c.high);
        lows.push(c.low);
        if (!highs.full()) return std::nullopt;
        const double n = static_cast<double>(period);
        const auto before = std::exchange(previous, Averages{highs.sum() / n, lows.sum() / n});
        if (!before) return std::nullopt;
        if (c.close > before->high) is_long = true;
        else if (c.close < before->low) is_long = false;
        return only_finite(is_long ? before->low : before->high);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HiLoActivator)
