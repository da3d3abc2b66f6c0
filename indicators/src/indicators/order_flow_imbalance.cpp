// OrderFlowImbalance: the net order flow at the best quotes, summed over the last w book changes.
#include "kind.hpp"
#include "tarvex/indicators/book_levels.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class OrderFlowImbalance final : public Indicator {
public:
    using Params = ParamList<Whole>;  // window
    std::optional<BestQuotes> previous;
    WindowSum increments;

    static std::expected<OrderFlowImbalance, IndicatorError> create(uint64_t window) {
        if (auto ok = check_period(window); !ok) return std::unexpected(ok.error());
        OrderFlowImbalance kind;
        kind.increments = WindowSum(window, window);
        return kind;
    }

    // A book with an empty side changes nothing, so the next increment compares with the last
    // book that had both.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.book) return std::nullopt;
        const std::optional<BestQuotes> now = best_quotes(*input.book);
        if (!now) return std::nullopt;
        const std::optional<BestQuotes> before = std::exchange(previous, now);
        if (!before) return std::nullopt;
        increments.push(increment(*before, *now));
        if (!increments.full()) return std::nullopt;
        return only_finite(increments.sum());
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(increments.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return true; }

    // Quantity added at a bid that held or rose, less quantity taken from one that held or fell,
    // less the same on the ask side; a comparison with a NaN price does not hold.
    static double increment(const BestQuotes& before, const BestQuotes& now) {
        const auto flag = [](bool holds) { return holds ? 1.0 : 0.0; };
        const double bid = now.bid.quantity * flag(now.bid.price >= before.bid.price) -
                           before.bid.quantity * flag(now.bid.price <= before.bid.price);
        const double ask = now.ask.quantity * flag(now.ask.price <= before.ask.price) -
                           before.ask.quantity * flag(now.ask.price >= before.ask.price);
        return bid - ask;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OrderFlowImbalance)
