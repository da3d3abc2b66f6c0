// QuotedSpread: the distance between the best ask and the best bid, in basis points of the mid.
#include "kind.hpp"
#include "tarvex/indicators/book_levels.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class QuotedSpread final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<QuotedSpread, IndicatorError> create() { return QuotedSpread{}; }

    // A book with an empty side reads 0.0.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.book) return std::nullopt;
        const std::optional<BestQuotes> best = best_quotes(*input.book);
        if (!best) return 0.0;
        return only_finite((best->ask.price - best->bid.price) / midpoint(best->bid.price, best->ask.price) * 10000.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return true; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(QuotedSpread)
