// OrderBookImbalanceFull: the imbalance of the quantities on every level of each side.
#include "kind.hpp"
#include "tarvex/indicators/book_levels.hpp"

namespace tarvex::indicators {

class OrderBookImbalanceFull final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<OrderBookImbalanceFull, IndicatorError> create() { return OrderBookImbalanceFull{}; }

    // An empty side sums to zero, so a one-sided book reads +1 or -1.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.book) return std::nullopt;
        const BookDepth& book = *input.book;
        return depth_imbalance(side_depth(book.bids, book.bids.size()), side_depth(book.asks, book.asks.size()));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return true; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OrderBookImbalanceFull)
