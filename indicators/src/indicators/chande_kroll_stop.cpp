// ChandeKrollStop: the Chandelier stops of p candles as a first stage, then the lowest of the
// last q first low stops as the long stop and the highest of the first high stops as the short.
#include "kind.hpp"
#include "tarvex/indicators/atr_stop.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/window_extremes.hpp"

namespace tarvex::indicators {

class ChandeKrollStop final : public Indicator {
public:
    using Params = ParamList<Whole, Real, Whole>;  // p, multiplier, q
    ChandelierStage first;  // the Chandelier stops of p candles
    HighLowWindow stops;    // the last q first high stops and first low stops
    uint64_t p = 0;
    uint64_t q = 0;
    NamedOutputs<2> latest{{"stop_long", "stop_short"}};

    // The multiplier, then the second window, then the first.
    static std::expected<ChandeKrollStop, IndicatorError> create(uint64_t p, uint64_t q, double multiplier) {
        if (auto ok = check_multiplier(multiplier); !ok) return std::unexpected(ok.error());
        auto stops = HighLowWindow::create(q);
        if (!stops) return std::unexpected(stops.error());
        auto first = ChandelierStage::create(p, multiplier);
        if (!first) return std::unexpected(first.error());
        ChandeKrollStop kind;
        kind.first = std::move(*first);
        kind.stops = std::move(*stops);
        kind.p = p;
        kind.q = q;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        const auto first_stops = first.step(input);
        if (!first_stops) return std::nullopt;
        stops.push(first_stops->high_stop, first_stops->low_stop);
        if (!stops.full()) return std::nullopt;
        return publish_if_finite(latest, {stops.lowest_low(), stops.highest_high()});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return static_cast<size_t>(p + q - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

// The parameters are read in index order (p, multiplier, q) and built as (p, q, multiplier).
TARVEX_KIND_ARM(ChandeKrollStop) {
    using namespace tarvex::indicators;
    const auto p = param_usize(request.params, 0, request.kind);
    if (!p) return std::unexpected(p.error());
    const auto multiplier = param_f64(request.params, 1, request.kind);
    if (!multiplier) return std::unexpected(multiplier.error());
    const auto q = param_usize(request.params, 2, request.kind);
    if (!q) return std::unexpected(q.error());
    return arms::box(request, ChandeKrollStop::create(*p, *q, *multiplier));
}
