// AnchoredRsi: the relative strength of every move since the first price, each with the same
// weight.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Splits price changes into two running sums, rises and falls, and turns their ratio into a value
// from 0 to 100. No change leaves the sums, so each new one moves the value less as they grow.
class AnchoredRsi final : public Indicator {
public:
    using Params = ParamList<>;  // none; any given are ignored
    std::optional<double> previous;
    double up_sum = 0.0;
    double down_sum = 0.0;

    static std::expected<AnchoredRsi, IndicatorError> create() { return AnchoredRsi{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        const auto p = std::exchange(previous, x);
        if (!p) return std::nullopt;
        const double change = x - *p;
        if (change > 0.0) up_sum = change + up_sum;
        if (change < 0.0) down_sum = down_sum - change;
        // This test must precede the next, or a price that has not moved would read 100 instead of
        // 50.
        if (up_sum == 0.0 && down_sum == 0.0) return 50.0;
        if (down_sum == 0.0) return 100.0;
        // Rises of 3 against falls of 1 give 100 - 100 / 4 = 75.
        return only_finite(100.0 - 100.0 / (up_sum / down_sum + 1.0));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AnchoredRsi)
