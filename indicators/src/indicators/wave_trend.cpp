// WaveTrend: a doubly smoothed channel index of the typical price (wt1) with its simple mean as
// the signal line (wt2); the value is wt1.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/cci_kernel.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/flat_means.hpp"
#include "tarvex/indicators/money_flow.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

class WaveTrend final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // channel period c, average period a, signal period g
    static constexpr double EPSILON = 2.220446049250313e-16;
    NamedOutputs<2> published{{"wt1", "wt2"}};
    EmaStage esa;  // period c over the typical price
    EmaStage deviation;  // period c over |typical - esa|
    EmaStage tci;  // period a over the channel index
    ExactSma signal;
    uint64_t c = 0;
    uint64_t a = 0;
    uint64_t g = 0;

    static std::expected<WaveTrend, IndicatorError> create(uint64_t c, uint64_t a, uint64_t g) {
        if (c == 0 || a == 0 || g == 0) return std::unexpected(IndicatorError::zero_period());
        for (const uint64_t length : {c, a})
            if (auto ok = check_period(length); !ok) return std::unexpected(ok.error());
        auto signal = ExactSma::create(g);
        if (!signal) return std::unexpected(signal.error());
        WaveTrend wt;
        wt.esa = wt.deviation = EmaStage::with_period(c);
        wt.tci = EmaStage::with_period(a);
        wt.signal = std::move(*signal);
        wt.c = c;
        wt.a = a;
        wt.g = g;
        return wt;
    }

    // A deviation within 16 ulps of the average's scale counts as none: the channel index is 0.
    std::optional<double> update(const IndicatorInput& input) override {
        published.clear();
        if (!input.candle) return std::nullopt;
        const double ap = typical_price(*input.candle);
        if (!std::isfinite(ap)) return std::nullopt;
        const auto average = ema_update(esa, ap);
        if (!average || !std::isfinite(*average)) return std::nullopt;
        const double diff = ap - *average;
        if (!std::isfinite(diff)) return std::nullopt;
        const auto d = ema_update(deviation, std::fabs(diff));
        if (!d) return std::nullopt;
        const double tolerance = (std::max(std::fabs(*average), 1.0) * 16.0) * EPSILON;
        const double ci = *d <= tolerance ? 0.0 : diff / (*d * CCI_SCALE);
        if (!std::isfinite(ci)) return std::nullopt;
        const auto wt1 = ema_update(tci, ci);
        if (!wt1) return std::nullopt;
        const auto wt2 = exact_sma_update(signal, *wt1);
        if (!wt2 || !std::isfinite(*wt1) || !std::isfinite(*wt2)) return std::nullopt;
        published.publish({*wt1, *wt2});
        return *wt1;
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return static_cast<size_t>(2 * c + a + g - 3); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(WaveTrend)
