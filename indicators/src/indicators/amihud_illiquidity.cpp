// AmihudIlliquidity: the mean absolute log return per unit of traded value over the last w trades.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class AmihudIlliquidity final : public Indicator {
public:
    using Params = ParamList<Whole>;  // window
    std::optional<double> previous;
    std::optional<double> last;       // the last answer, repeated for a trade of no quantity
    WindowSum ratios;

    static std::expected<AmihudIlliquidity, IndicatorError> create(uint64_t window) {
        if (auto ok = check_period(window); !ok) return std::unexpected(ok.error());
        AmihudIlliquidity kind;
        kind.ratios = WindowSum(window, window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.trade) return std::nullopt;
        const SignedTrade& trade = *input.trade;
        // A trade of no quantity moves no price: it repeats the last answer and changes nothing.
        if (trade.quantity == 0.0) return only_finite(last);
        const std::optional<double> before = std::exchange(previous, trade.price);
        if (!before) return std::nullopt;
        const double r = std::log(trade.price / *before);
        ratios.push(std::fabs(r) / (trade.price * trade.quantity));
        if (!ratios.full()) return std::nullopt;
        last = ratios.sum() / static_cast<double>(ratios.capacity());
        return only_finite(last);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(ratios.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AmihudIlliquidity)
