// PolarizedFractalEfficiency: the straight distance over n steps (each of unit time) against the
// length of the path the price took, signed by the direction of the move, smoothed
// exponentially; a signed percentage.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class PolarizedFractalEfficiency final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period n, smoothing m
    std::optional<double> previous;
    Ring<double> prices;  // the last n + 1 (room for n + 2: the new price enters first)
    Ring<double> steps;   // the last n step lengths (room for n + 1 likewise)
    EmaStage smoothing;
    uint64_t n = 0;
    uint64_t m = 0;
    double step_sum = 0.0;  // never formed anew

    static std::expected<PolarizedFractalEfficiency, IndicatorError> create(uint64_t n, uint64_t m) {
        auto prices = make_window<double>(n, 2);
        if (!prices) return std::unexpected(prices.error());
        if (auto ok = check_period(m); !ok) return std::unexpected(ok.error());
        PolarizedFractalEfficiency pfe;
        pfe.prices = std::move(*prices);
        pfe.steps = Ring<double>(n + 1);
        pfe.smoothing = EmaStage::with_period(m);
        pfe.n = n;
        pfe.m = m;
        return pfe;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        if (const auto q = std::exchange(previous, x)) {
            const double d = x - *q;
            const double step = std::sqrt(std::fma(d, d, 1.0));
            step_sum = step_sum + step;
            steps.push(step);
            if (steps.size() > n) step_sum = step_sum - steps.pop();
        }
        prices.push(x);
        if (prices.size() > n + 1) prices.pop();
        if (prices.size() <= n) return std::nullopt;
        const double diff = x - prices.front();
        const double sign = diff > 0.0 ? 100.0 : diff < 0.0 ? -100.0 : 0.0;
        const double nd = static_cast<double>(n);
        const double raw = (std::sqrt(std::fma(diff, diff, nd * nd)) * sign) / step_sum;
        if (!std::isfinite(raw)) return std::nullopt;
        return only_finite(ema_update(smoothing, raw));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(n + m); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(PolarizedFractalEfficiency)
