// MaEnvelope: the simple mean of the price with bands a fixed fraction of it above and below.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

// Steps a rolling mean with each price and derives both bands from that one mean, so their width
// grows and shrinks with the price level and not with its volatility.
class MaEnvelope final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, pct (a fraction: 0.02 is 2 %)
    NamedOutputs<3> latest{{"upper", "middle", "lower"}};
    SmaState mean;
    double pct = 0.0;

    static std::expected<MaEnvelope, IndicatorError> create(uint64_t n, double pct) {
        if (auto ok = check_multiplier(pct); !ok) return std::unexpected(ok.error());
        auto mean = SmaState::create(n);
        if (!mean) return std::unexpected(mean.error());
        MaEnvelope kind;
        kind.mean = std::move(*mean);
        kind.pct = pct;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // Clearing comes first, so a step that yields no mean leaves no earlier bands on show.
        latest.clear();
        const auto m = sma_update(mean, input.price);
        if (!m) return std::nullopt;
        // The values follow the order of the names in latest: upper, middle, lower. A mean of 50
        // with pct 0.02 gives 51, 50 and 49.
        return publish_if_finite(latest, {*m * (pct + 1.0), *m, *m * (1.0 - pct)});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(mean.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MaEnvelope)
