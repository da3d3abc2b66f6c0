// Qqe: a smoothed relative strength index with a trailing line that follows it at a distance set
// by the doubly smoothed volatility of the smoothed index itself.
#include <cstdint>

#include "kind.hpp"
#include "tarvex/indicators/ema_chain.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/named_outputs.hpp"
#include "tarvex/indicators/rsi_kernel.hpp"

namespace tarvex::indicators {

class Qqe final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Real>;  // RSI period n, smoothing s, factor f
    struct Bands {
        double long_band = 0.0;
        double short_band = 0.0;
        int8_t trend = 1;
    };
    RsiState rsi;
    std::optional<double> previous_rsi_ma;
    std::optional<Bands> bands;
    EmaStage rsi_ma_stage;  // period s
    EmaStage atr_stage;     // period 2n - 1 over |change of rsi_ma|
    EmaStage dar_stage;     // period 2n - 1 over the first
    double factor = 0.0;
    uint64_t n = 0;
    uint64_t s = 0;
    NamedOutputs<2> published{{"rsi_ma", "trailing_line"}};

    static std::expected<Qqe, IndicatorError> create(uint64_t n, uint64_t s, double f) {
        if (n == 0 || s == 0) return std::unexpected(IndicatorError::zero_period());
        if (!(f > 0.0 && std::isfinite(f)))
            return std::unexpected(IndicatorError::invalid_period("QQE factor must be a finite positive value"));
        auto rsi = RsiState::create(n);
        if (!rsi) return std::unexpected(rsi.error());
        const uint64_t w = 2 * n - 1;
        for (const uint64_t length : {s, w})
            if (auto ok = check_period(length); !ok) return std::unexpected(ok.error());
        Qqe qqe;
        qqe.rsi = std::move(*rsi);
        qqe.rsi_ma_stage = EmaStage::with_period(s);
        qqe.atr_stage = EmaStage::with_period(w);
        qqe.dar_stage = EmaStage::with_period(w);
        qqe.factor = f;
        qqe.n = n;
        qqe.s = s;
        return qqe;
    }

    // The long band rises only while the index stays above it, the short band falls only while
    // the index stays below it; the trailing line is the band on the trend's side.
    double trail(double rsi_ma, double p, double dar) {
        const double new_long = rsi_ma - dar * factor;
        const double new_short = rsi_ma + dar * factor;
        if (!bands) {
            bands = Bands{new_long, new_short, 1};
            return new_long;
        }
        const Bands b = *bands;
        Bands next = b;
        next.long_band = (rsi_ma > b.long_band && p > b.long_band) ? max_ignoring_nan(b.long_band, new_long) : new_long;
        next.short_band = (rsi_ma < b.short_band && p < b.short_band) ? min_ignoring_nan(b.short_band, new_short) : new_short;
        if (p <= b.short_band && rsi_ma > b.short_band) next.trend = 1;
        else if (p >= b.long_band && rsi_ma < b.long_band) next.trend = -1;
        bands = next;
        return next.trend == 1 ? next.long_band : next.short_band;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        published.clear();
        const auto index = rsi_update(rsi, input.price);
        if (!index || !std::isfinite(*index)) return std::nullopt;
        const auto rsi_ma = ema_update(rsi_ma_stage, *index);
        if (!rsi_ma) return std::nullopt;
        const auto p = std::exchange(previous_rsi_ma, *rsi_ma);
        if (!p) return std::nullopt;
        if (!std::isfinite(*rsi_ma - *p)) return std::nullopt;
        double atr = 0.0;
        if (!chain_step(atr_stage, std::fabs(*rsi_ma - *p), atr)) return std::nullopt;
        const auto dar = ema_update(dar_stage, atr);
        if (!dar) return std::nullopt;
        const double trailing = trail(*rsi_ma, *p, *dar);
        if (!std::isfinite(*rsi_ma) || !std::isfinite(trailing)) return std::nullopt;
        published.publish({*rsi_ma, trailing});
        return *rsi_ma;
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return static_cast<size_t>(5 * n + s - 3); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Qqe)
