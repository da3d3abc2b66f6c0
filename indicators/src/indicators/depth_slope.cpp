// DepthSlope: how fast cumulative depth grows with distance from the mid, the least-squares slope
// of each side averaged over both.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class DepthSlope final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<DepthSlope, IndicatorError> create() { return DepthSlope{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.book) return std::nullopt;
        const BookDepth& book = *input.book;
        double value = 0.0;
        if (book.bids.size() > 1 && book.asks.size() > 1) {
            const double mid = midpoint(book.bids.front().price, book.asks.front().price);
            value = midpoint(side_slope(book.bids, mid, true), side_slope(book.asks, mid, false));
        }
        return only_finite(value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return true; }

    // The slope of cumulative quantity against distance from the mid (bids lie below it); 0.0
    // when the distances do not vary.
    static double side_slope(std::span<const DepthLevel> side, double mid, bool below_mid) {
        double sx = -0.0, sy = -0.0, sxy = -0.0, sxx = -0.0, depth = -0.0;
        for (const DepthLevel& level : side) {
            const double x = below_mid ? mid - level.price : level.price - mid;
            depth += level.quantity;
            sx += x;
            sy += depth;
            sxy += x * depth;
            sxx += x * x;
        }
        const auto n = static_cast<double>(side.size());
        const double denominator = n * sxx - sx * sx;
        if (denominator == 0.0) return 0.0;
        return (n * sxy - sx * sy) / denominator;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DepthSlope)
