// OrderBookImbalanceTopN: the imbalance of the quantities on the first n levels of each side.
#include "kind.hpp"
#include "tarvex/indicators/book_levels.hpp"

namespace tarvex::indicators {

class OrderBookImbalanceTopN final : public Indicator {
public:
    using Params = ParamList<Whole>;  // levels
    uint64_t levels = 0;

    static std::expected<OrderBookImbalanceTopN, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        OrderBookImbalanceTopN kind;
        kind.levels = n;
        return kind;
    }

    // An empty side sums to zero, so a one-sided book reads +1 or -1.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.book) return std::nullopt;
        const auto n = static_cast<size_t>(levels);
        return depth_imbalance(side_depth(input.book->bids, n), side_depth(input.book->asks, n));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return true; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OrderBookImbalanceTopN)
