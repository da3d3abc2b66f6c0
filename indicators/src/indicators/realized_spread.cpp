// RealizedSpread: the effective spread of a trade measured against the mid h trades later, in
// basis points: what the liquidity provider kept once the price had moved on.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/trade_sign.hpp"

namespace tarvex::indicators {

class RealizedSpread final : public Indicator {
public:
    using Params = ParamList<Whole>;  // horizon
    struct Quote {
        double sign, price, mid;
    };
    Ring<Quote> quotes;               // the last h + 1
    uint64_t horizon = 0;

    static std::expected<RealizedSpread, IndicatorError> create(uint64_t horizon) {
        if (auto ok = check_period(horizon); !ok) return std::unexpected(ok.error());
        RealizedSpread kind;
        kind.quotes = Ring<Quote>(static_cast<size_t>(horizon) + 1);
        kind.horizon = horizon;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.tick) return std::nullopt;
        const QuotedTrade& tick = *input.tick;
        quotes.push({trade_sign(tick.side), tick.price, tick.mid});
        if (!quotes.full()) return std::nullopt;
        const Quote then = quotes.pop();
        return only_finite(2.0 * then.sign * (then.price - tick.mid) / then.mid * 10000.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(horizon); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RealizedSpread)
