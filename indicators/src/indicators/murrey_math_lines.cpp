// MurreyMathLines: the range of the last n candles divided into eighths.
#include <limits>

#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

// Keeps the highs and lows of the last n candles in two rings and, once they are full, spreads
// nine evenly spaced levels from the lowest low to the highest high. update moves both rings
// together and publishes what lines() computes from them. The levels are cleared whenever there is
// no answer, so outputs() does not show those of an earlier candle.
class MurreyMathLines final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    // Top line first; lines() must return its values in this same order.
    static constexpr std::array<std::string_view, 9> NAMES{"mm8_8", "mm7_8", "mm6_8", "mm5_8", "mm4_8",
                                                           "mm3_8", "mm2_8", "mm1_8", "mm0_8"};
    Ring<double> highs;
    Ring<double> lows;
    uint64_t period = 0;
    NamedOutputs<9> levels{NAMES};

    static std::expected<MurreyMathLines, IndicatorError> create(uint64_t n) {
        auto highs = make_window<double>(n);
        if (!highs) return std::unexpected(highs.error());
        MurreyMathLines murrey;
        murrey.highs = std::move(*highs);
        murrey.lows = Ring<double>(n);
        murrey.period = n;
        return murrey;
    }

    // The window's extremes are used as they are, not snapped to an octave grid.
    std::array<double, 9> lines() const {
        // Starting from the opposite infinities lets the first number replace them, and fmax and
        // fmin pass over a NaN.
        double hh = -std::numeric_limits<double>::infinity();
        double ll = std::numeric_limits<double>::infinity();
        highs.for_each([&](double h) { hh = std::fmax(hh, h); });
        lows.for_each([&](double l) { ll = std::fmin(ll, l); });
        // A high of 108 and a low of 100 give a step of 1 and lines from 108 down to 100.
        const double step = (hh - ll) * 0.125;
        return {ll + 8 * step, ll + 7 * step,      ll + 6 * step, ll + 5 * step, ll + 4 * step,
                ll + 3 * step, ll + (step + step), ll + step,     ll + 0 * step};
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) {
            levels.clear();
            return std::nullopt;
        }
        // The oldest pair leaves before the new one enters. Both rings are popped and pushed
        // together, so testing highs alone is enough.
        if (highs.full()) {
            highs.pop();
            lows.pop();
        }
        highs.push(input.candle->high);
        lows.push(input.candle->low);
        if (!highs.full()) {
            levels.clear();
            return std::nullopt;
        }
        return publish_if_finite(levels, lines());
    }
    IndicatorOutputs outputs() const override { return levels.view(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MurreyMathLines)
