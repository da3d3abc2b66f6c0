// OrderBookImbalanceTop1: the imbalance of the quantities at the best bid and the best ask.
#include "kind.hpp"
#include "tarvex/indicators/book_levels.hpp"

namespace tarvex::indicators {

// Each book is reduced to its best bid and ask, whose quantities alone decide the imbalance; no
// state is kept between inputs.
class OrderBookImbalanceTop1 final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<OrderBookImbalanceTop1, IndicatorError> create() { return OrderBookImbalanceTop1{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.book) return std::nullopt;
        const std::optional<BestQuotes> best = best_quotes(*input.book);
        // Without a pair of best quotes the answer is a neutral 0.0, not an absent value, so every
        // input that carries a book gets an answer here.
        if (!best) return 0.0;
        return depth_imbalance(best->bid.quantity, best->ask.quantity);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return true; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OrderBookImbalanceTop1)
