// EffectiveSpread: twice the signed distance of a trade from the prevailing mid, in basis points.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/trade_sign.hpp"

namespace tarvex::indicators {

// Stateless: each trade is read against the mid that came with it, and inputs without a tick give
// no value.
class EffectiveSpread final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<EffectiveSpread, IndicatorError> create() { return EffectiveSpread{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.tick) return std::nullopt;
        const QuotedTrade& tick = *input.tick;
        // With a sign of 1, a trade at 100.05 against a mid of 100 reads 10 basis points. The
        // reading is negative when the trade lies on the other side of the mid from its sign.
        return only_finite(trade_sign(tick.side) * 2.0 * (tick.price - tick.mid) / tick.mid * 10000.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(EffectiveSpread)
