// SineWeightedMa: the mean of the last n prices weighted by a half sine wave.
#include <vector>

#include "kind.hpp"
#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/weighted_window.hpp"

namespace tarvex::indicators {

// Builds a fixed set of weights once in create, then answers the weighted sum of the full window
// divided by the sum of those weights. Non-finite prices are dropped before they reach the window,
// so they neither fill it nor push a price out.
class SineWeightedMa final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    WeightedWindow window;
    uint64_t n = 0;
    double weight_sum = 0.0;

    static std::expected<SineWeightedMa, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        constexpr double pi = 3.141592653589793;
        std::vector<double> weights(n);
        // Adding 1 to both i and n keeps the end weights above 0. For n = 3 they are about 0.707,
        // 1 and 0.707, summing to 2.414, so prices 10, 10, 20 average to about 12.93.
        for (uint64_t i = 0; i < n; ++i)
            weights[i] = std::sin(((static_cast<double>(i) + 1.0) * pi) / (static_cast<double>(n) + 1.0));
        SineWeightedMa swma;
        // The sum has to be taken before the next line moves the weights away.
        swma.weight_sum = sum_from_negative_zero(weights);
        swma.window = WeightedWindow(std::move(weights));
        swma.n = n;
        return swma;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push(input.price);
        if (!window.full()) return std::nullopt;
        return only_finite(window.weighted_sum(-0.0) / weight_sum);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SineWeightedMa)
