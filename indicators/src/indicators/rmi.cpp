// Rmi: the relative momentum index, a relative strength of the changes over m inputs, smoothed
// by the plain Wilder recurrence.
#include <vector>

#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class Rmi final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period n, momentum m
    std::optional<double> average_up;  // both set when seeded
    std::optional<double> average_down;
    Ring<double> prices;  // the last m
    std::vector<double> seed_gains;  // room for n
    std::vector<double> seed_losses;
    uint64_t n = 0;
    uint64_t m = 0;

    // No upper bound of its own: the reader caps both at 1,000,000.
    static std::expected<Rmi, IndicatorError> create(uint64_t n, uint64_t m) {
        if (n == 0 || m == 0) return std::unexpected(IndicatorError::zero_period());
        Rmi rmi;
        rmi.prices = Ring<double>(m);
        rmi.seed_gains.reserve(n);
        rmi.seed_losses.reserve(n);
        rmi.n = n;
        rmi.m = m;
        return rmi;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        if (!prices.full()) {
            prices.push(x);
            return std::nullopt;
        }
        const double change = x - prices.pop();
        prices.push(x);
        const double gain = change > 0.0 ? change : 0.0;
        const double loss = change < 0.0 ? -change : 0.0;
        const double nd = static_cast<double>(n);
        if (average_up && average_down) {
            average_up = (gain + *average_up * (nd + (-1.0))) / nd;
            average_down = (loss + *average_down * (nd + (-1.0))) / nd;
        } else {
            seed_gains.push_back(gain);
            seed_losses.push_back(loss);
            if (seed_gains.size() < n) return std::nullopt;
            average_up = sum_from_negative_zero(seed_gains) / nd;
            average_down = sum_from_negative_zero(seed_losses) / nd;
        }
        const double total = *average_up + *average_down;
        if (total == 0.0) return 50.0;
        return only_finite((*average_up / total) * 100.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(n + m); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Rmi)
