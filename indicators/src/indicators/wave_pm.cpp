// WavePm: the wave momentum oscillator, 1 - exp(-m2 / 2v) for the squared momentum m2 over n
// inputs and its exponential average v, smoothed and scaled to 0 to 100.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class WavePm final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period n, smoothing s
    Ring<double> prices;  // the last n + 1
    EmaStage power;       // period n over the squared momentum
    EmaStage wave;        // period s over the wave value
    uint64_t n = 0;
    uint64_t s = 0;

    static std::expected<WavePm, IndicatorError> create(uint64_t n, uint64_t s) {
        auto prices = make_window<double>(n, 1);
        if (!prices) return std::unexpected(prices.error());
        if (auto ok = check_period(s); !ok) return std::unexpected(ok.error());
        WavePm pm;
        pm.prices = std::move(*prices);
        pm.power = EmaStage::with_period(n);
        pm.wave = EmaStage::with_period(s);
        pm.n = n;
        pm.s = s;
        return pm;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        prices.push_evicting(x);
        if (!prices.full()) return std::nullopt;
        const double momentum = x - prices.front();
        const double m2 = momentum * momentum;
        if (!std::isfinite(m2)) return std::nullopt;
        const auto v = ema_update(power, m2);
        if (!v) return std::nullopt;
        const double value = *v > 0.0 ? 1.0 - std::exp(-m2 / (*v + *v)) : 0.0;
        if (!std::isfinite(value)) return std::nullopt;
        const auto z = ema_update(wave, value);
        if (!z) return std::nullopt;
        return only_finite(*z * 100.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(2 * n + s - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(WavePm)
