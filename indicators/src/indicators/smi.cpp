// Smi: the stochastic momentum index, the doubly smoothed distance of the close from the middle
// of the range of the last p candles against half the doubly smoothed range, -100 to 100.
#include "kind.hpp"
#include "tarvex/indicators/ema_chain.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/window_extremes.hpp"

namespace tarvex::indicators {

class Smi final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // range period p, smoothings s1 and s2
    std::optional<double> last;
    Ring<std::pair<double, double>> window;  // (high, low) of the last p candles
    EmaStage distance_first;   // s1 over close - mid
    EmaStage distance_second;  // s2
    EmaStage range_first;      // s1 over the range
    EmaStage range_second;     // s2
    uint64_t p = 0;
    uint64_t s1 = 0;
    uint64_t s2 = 0;

    static std::expected<Smi, IndicatorError> create(uint64_t p, uint64_t s1, uint64_t s2) {
        if (p == 0 || s1 == 0 || s2 == 0) return std::unexpected(IndicatorError::zero_period());
        for (const uint64_t length : {s1, s2})
            if (auto ok = check_period(length); !ok) return std::unexpected(ok.error());
        Smi smi;
        smi.window = Ring<std::pair<double, double>>(p);
        smi.distance_first = smi.range_first = EmaStage::with_period(s1);
        smi.distance_second = smi.range_second = EmaStage::with_period(s2);
        smi.p = p;
        smi.s1 = s1;
        smi.s2 = s2;
        return smi;
    }

    // A finite input to the first stage, and its finite value to the second.
    static std::optional<double> smooth(EmaStage& first, EmaStage& second, double x) {
        if (!std::isfinite(x)) return std::nullopt;
        double a = 0.0;
        if (!chain_step(first, x, a)) return std::nullopt;
        return ema_update(second, a);
    }

    // While the smoothed range is not above 0 the last value repeats (none before the first).
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        window.push_evicting({c.high, c.low});
        if (!window.full()) return std::nullopt;
        const auto [hh, ll] = window_extremes(window);
        const auto b = smooth(distance_first, distance_second, c.close - midpoint(hh, ll));
        const auto dv = smooth(range_first, range_second, hh - ll);
        if (!b || !dv) return std::nullopt;
        if (*dv > 0.0) last = (*b * 100.0) / (*dv * 0.5);
        return only_finite(last);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(p + s1 + s2 - 2); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Smi)
