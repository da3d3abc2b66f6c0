// Kama: Kaufman's adaptive average, whose smoothing follows the efficiency of the last n moves.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// Moves an average towards each price by a step that grows when the price travels in a straight
// line and shrinks when it goes back and forth. The ring supplies the moves that set the step, and
// the value carries over between updates. Nothing is answered until n + 1 finite prices are in.
class Kama final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // efficiency period n, fast period, slow period
    std::optional<double> value;
    Ring<double> prices;  // the last n + 1
    uint64_t n = 0;
    double fast_constant = 0.0;  // 2 / (fast + 1)
    double slow_constant = 0.0;  // 2 / (slow + 1)

    static std::expected<Kama, IndicatorError> create(uint64_t n, uint64_t fast, uint64_t slow) {
        if (n == 0 || fast == 0 || slow == 0) return std::unexpected(IndicatorError::zero_period());
        // This order keeps fast_constant above slow_constant, so a higher efficiency always means
        // a larger step.
        if (fast >= slow) return std::unexpected(IndicatorError::invalid_period("KAMA fast period must be strictly less than slow"));
        Kama kama;
        // n moves need n + 1 prices.
        kama.prices = Ring<double>(n + 1);
        kama.n = n;
        kama.fast_constant = 2.0 / (static_cast<double>(fast) + 1.0);
        kama.slow_constant = 2.0 / (static_cast<double>(slow) + 1.0);
        return kama;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        prices.push_evicting(x);
        if (!prices.full()) return std::nullopt;
        const double oldest = prices.front();
        double volatility = -0.0;
        for (size_t i = 0; i + 1 < prices.size(); ++i) volatility += std::fabs(prices[i + 1] - prices[i]);
        // Net move over the path walked: prices 10, 12, 11, 13 give 3 / 5 = 0.6. A window of equal
        // prices has no path and reads 0, which avoids 0 / 0.
        const double er = volatility != 0.0 ? std::fabs(x - oldest) / volatility : 0.0;
        double sc = slow_constant + er * (fast_constant - slow_constant);
        // Squaring damps small steps most. With fast 2, slow 30 and efficiency 0.6 the blend is
        // about 0.426 and the step about 0.181.
        sc = sc * sc;
        // The first value has no predecessor and starts from the oldest price in the window: in
        // the example above, 10 + 0.181 x 3, about 10.54.
        const double previous = value.value_or(oldest);
        value = previous + sc * (x - previous);
        return only_finite(*value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(n) + 1; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Kama)
