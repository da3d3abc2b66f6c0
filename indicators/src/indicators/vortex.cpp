// Vortex: the vortex indicator, the sums of the last n upward and downward vortex movements over
// the sum of their true ranges; the value is VI+.
#include "kind.hpp"
#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/named_outputs.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class Vortex final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    struct Movement {
        double plus = 0.0;   // |high - previous low|
        double minus = 0.0;  // |low - previous high|
        double true_range = 0.0;
    };
    std::optional<model::Candle> previous;
    Ring<Movement> window;  // the last n
    uint64_t n = 0;
    // Sums of differences of prices, corrected by adding and subtracting and never formed anew.
    Movement sums;
    NamedOutputs<2> published{{"plus", "minus"}};

    static std::expected<Vortex, IndicatorError> create(uint64_t n) {
        auto window = make_window<Movement>(n);
        if (!window) return std::unexpected(window.error());
        Vortex vortex;
        vortex.window = std::move(*window);
        vortex.n = n;
        return vortex;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        published.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const auto p = std::exchange(previous, c);
        if (!p) return std::nullopt;
        if (window.full()) {
            const Movement old = window.pop();
            sums = {sums.plus - old.plus, sums.minus - old.minus, sums.true_range - old.true_range};
        }
        const Movement m{std::fabs(c.high - p->low), std::fabs(c.low - p->high), true_range(p->close, c.high, c.low)};
        window.push(m);
        sums = {m.plus + sums.plus, m.minus + sums.minus, m.true_range + sums.true_range};
        if (!window.full()) return std::nullopt;
        const double plus = sums.true_range == 0.0 ? 0.0 : sums.plus / sums.true_range;
        const double minus = sums.true_range == 0.0 ? 0.0 : sums.minus / sums.true_range;
        if (!std::isfinite(plus) || !std::isfinite(minus)) return std::nullopt;
        published.publish({plus, minus});
        return plus;
    }
    IndicatorOutputs outputs() const override { return published.view(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Vortex)
