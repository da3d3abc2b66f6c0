// TradeSignAutocorrelation: the mean product of consecutive trade signs over the last p trades,
// +1 for a one-sided run and -1 for strictly alternating sides.
#include "kind.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/trade_sign.hpp"

namespace tarvex::indicators {

class TradeSignAutocorrelation final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> signs;
    uint64_t period = 0;
    // The products of neighbouring signs in the window are +1 or -1, so their sum is a whole
    // number kept exactly as a count.
    int64_t product_sum = 0;

    static std::expected<TradeSignAutocorrelation, IndicatorError> create(uint64_t period) {
        if (period < 2)
            return std::unexpected(IndicatorError::invalid_period("trade-sign autocorrelation needs period >= 2"));
        if (period > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        TradeSignAutocorrelation kind;
        kind.signs = Ring<double>(static_cast<size_t>(period));
        kind.period = period;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.trade) return std::nullopt;
        const double sign = trade_sign(input.trade->side);
        if (signs.full()) {
            const double oldest = signs.pop();
            product_sum -= static_cast<int64_t>(oldest * signs.front());
        }
        if (!signs.empty()) product_sum += static_cast<int64_t>(signs.back() * sign);
        signs.push(sign);
        if (!signs.full()) return std::nullopt;
        return static_cast<double>(product_sum) / static_cast<double>(period - 1);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TradeSignAutocorrelation)
