// AndrewsPitchfork: the median line from the oldest of three alternating pivots through the
// midpoint of the other two, and its parallels through them. A pivot is the centre of a window
// of 2 × period + 1 candles.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/window_pivots.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class AndrewsPitchfork final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    static constexpr std::array<std::string_view, 3> NAMES{"median", "upper", "lower"};

    struct Pivot {
        double t = 0.0;  // candle index
        double price = 0.0;
        bool high = false;
    };
    Ring<model::Candle> window;
    std::array<Pivot, 3> pivots{};  // oldest first; highs and lows alternate
    size_t pivot_count = 0;
    uint64_t period = 0;
    uint64_t bars = 0;
    NamedOutputs<3> lines{NAMES};

    static std::expected<AndrewsPitchfork, IndicatorError> create(uint64_t period) {
        auto window = make_window<model::Candle>(period, period + 1);
        if (!window) return std::unexpected(window.error());
        AndrewsPitchfork kind;
        kind.window = std::move(*window);
        kind.period = period;
        return kind;
    }

    // A pivot of the same side as the newest replaces it only when it goes further; a pivot of
    // the other side is appended, the oldest leaving beyond three.
    void record(const Pivot& pivot) {
        if (pivot_count > 0 && pivots[pivot_count - 1].high == pivot.high) {
            Pivot& newest = pivots[pivot_count - 1];
            if (pivot.high ? pivot.price > newest.price : pivot.price < newest.price) newest = pivot;
            return;
        }
        if (pivot_count == pivots.size()) {
            pivots[0] = pivots[1];
            pivots[1] = pivots[2];
            --pivot_count;
        }
        pivots[pivot_count++] = pivot;
    }

    std::array<double, 3> fork() const {
        const double t0 = pivots[0].t, t1 = pivots[1].t, t2 = pivots[2].t;
        const double y0 = pivots[0].price, y1 = pivots[1].price, y2 = pivots[2].price;
        const double now = static_cast<double>(bars - 1);
        const double slope = (midpoint(y1, y2) - y0) / (midpoint(t1, t2) - t0);
        const double median = y0 + (now - t0) * slope;
        const double o1 = y1 - (y0 + (t1 - t0) * slope);
        const double o2 = y2 - (y0 + (t2 - t0) * slope);
        return {median, median + std::fmax(o1, o2), median + std::fmin(o1, o2)};
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) {
            lines.clear();
            return std::nullopt;
        }
        ++bars;
        window.push_evicting(*input.candle);
        if (window.full()) {
            const WindowPivot centre = window_pivot(window, period);
            const double tc = static_cast<double>(bars - 1 - period);
            if (centre.low && !centre.high) record({tc, window[period].low, false});
            if (centre.high && !centre.low) record({tc, window[period].high, true});
        }
        if (pivot_count < 3) {
            lines.clear();
            return std::nullopt;
        }
        return publish_if_finite(lines, fork());
    }
    IndicatorOutputs outputs() const override { return lines.view(); }
    size_t warmup() const override { return static_cast<size_t>(2 * period + 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AndrewsPitchfork)
