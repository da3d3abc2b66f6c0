// KasePermissionStochastic: the raw stochastic of the last p candles smoothed twice by
// exponential averages: the fast line and the slow line.
#include "kind.hpp"
#include "tarvex/indicators/ema_chain.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/named_outputs.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/window_extremes.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

// Places each close within the high-low range of the last p candles, from 0 to 100 for a close
// inside it, and passes the result through two averages in series. The fast stage feeds the slow
// one, and both lines are published together or not at all. The fast line is also the main value.
class KasePermissionStochastic final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period p, smoothing s
    NamedOutputs<2> published{{"fast", "slow"}};
    Ring<std::pair<double, double>> window;  // (high, low) of the last p candles
    EmaStage fast;
    EmaStage slow;
    uint64_t p = 0;
    uint64_t s = 0;

    static std::expected<KasePermissionStochastic, IndicatorError> create(uint64_t p, uint64_t s) {
        auto window = make_window<std::pair<double, double>>(p);
        if (!window) return std::unexpected(window.error());
        if (auto ok = check_period(s); !ok) return std::unexpected(ok.error());
        KasePermissionStochastic kase;
        kase.window = std::move(*window);
        // Both stages share the smoothing s but each keeps its own state.
        kase.fast = kase.slow = EmaStage::with_period(s);
        kase.p = p;
        kase.s = s;
        return kase;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        published.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        // The candle enters before the extremes are read, so its own high and low count towards
        // the range that its close is placed in.
        window.push_evicting({c.high, c.low});
        if (!window.full()) return std::nullopt;
        const auto [hh, ll] = window_extremes(window);
        // With extremes 110 and 100, a close of 107.5 reads 75. A range of zero has no position to
        // measure and takes the midpoint.
        const double raw = hh > ll ? ((c.close - ll) * 100.0) / (hh - ll) : 50.0;
        // Stops before the averages, which would otherwise carry a bad reading into later values;
        // the candle stays in the window all the same.
        if (!std::isfinite(raw)) return std::nullopt;
        double f = 0.0;
        double sl = 0.0;
        // The slow stage steps only when the fast one has delivered f, so the short-circuit order
        // matters.
        if (!chain_step(fast, raw, f) || !chain_step(slow, f, sl)) return std::nullopt;
        published.publish({f, sl});
        return f;
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    // The first raw reading takes p candles, and each stage adds s - 1 more: p = 9 and s = 3 give
    // 13.
    size_t warmup() const override { return static_cast<size_t>(p + 2 * s - 2); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(KasePermissionStochastic)
