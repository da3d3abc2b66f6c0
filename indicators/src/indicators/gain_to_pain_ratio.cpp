// GainToPainRatio: the sum of the last n per-step returns over the sum of their losses.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class GainToPainRatio final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> returns;
    // Both sums run without re-summation.
    double return_sum = 0.0;
    double pain_sum = 0.0;  // the sum of -r over r < 0
    // The losses in the window: once the last one leaves, the pain sum still holds residue, and a
    // window without a loss must read 0.
    uint64_t losses = 0;

    static std::expected<GainToPainRatio, IndicatorError> create(uint64_t n) {
        auto window = make_window<double>(n);
        if (!window) return std::unexpected(window.error());
        GainToPainRatio kind;
        kind.returns = std::move(*window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double r = input.price;
        if (!std::isfinite(r)) return std::nullopt;
        if (returns.full()) {
            const double oldest = returns.pop();
            return_sum = return_sum - oldest;
            if (oldest < 0.0) {
                pain_sum = pain_sum - -oldest;
                --losses;
            }
        }
        returns.push(r);
        return_sum = return_sum + r;
        if (r < 0.0) {
            pain_sum = pain_sum + -r;
            ++losses;
        }
        if (!returns.full()) return std::nullopt;
        if (losses == 0 || !(pain_sum > 0.0)) return 0.0;
        return only_finite(return_sum / pain_sum);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(returns.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(GainToPainRatio)
