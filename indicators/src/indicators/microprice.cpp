// Microprice: the mid of the best quotes, each price weighted by the quantity on the other side.
#include "kind.hpp"
#include "tarvex/indicators/book_levels.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class Microprice final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<Microprice, IndicatorError> create() { return Microprice{}; }

    // A book with an empty side reads 0.0; one with nothing at either best level reads the mid.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.book) return std::nullopt;
        const std::optional<BestQuotes> best = best_quotes(*input.book);
        if (!best) return 0.0;
        const DepthLevel& bid = best->bid;
        const DepthLevel& ask = best->ask;
        const double depth = bid.quantity + ask.quantity;
        // A quantity that is not a number falls in neither case and answers nothing.
        if (std::isnan(depth)) return std::nullopt;
        return only_finite(depth > 0.0 ? (bid.quantity * ask.price + bid.price * ask.quantity) / depth
                                        : midpoint(bid.price, ask.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return true; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Microprice)
