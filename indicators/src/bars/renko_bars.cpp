// Renko bricks from closing prices: continuing the trend takes one box beyond the last brick,
// a reversal two, and the reversal brick opens one box beyond the last brick's end.
#include <optional>

#include "bars/bar_kinds.hpp"
#include "bars/price_run.hpp"

namespace tarvex::indicators::bars {
namespace {

class RenkoBars final : public BarBuilder {
public:
    explicit RenkoBars(double box_size) : box_size_(box_size) {}

    void push(const IndicatorInput& input, Ring<Bar>& bars) override {
        if (!input.candle) return;
        const double close = input.candle->close;
        if (!anchor_) {
            anchor_ = close;
            return;
        }
        const double a = *anchor_;
        const double b = box_size_;

        // One candle makes at most a reversal brick and then a run of bricks one way. After a
        // run that moved the anchor the close lies between it and the next brick, so no rule
        // applies any more; a brick that would not move the anchor ends the move.
        std::optional<Bar> reversal;
        double run_start = a;
        double step = 0.0;
        if (direction_ < 0) {
            if (close <= a - b) {
                step = -b;
            } else if (const double top = a + 2.0 * b; close >= top) {
                if (!(top > a)) return;
                reversal = span_bar(a + b, top, 1);
                run_start = top;
                step = b;
            }
        } else if (close >= a + b) {
            step = b;
        } else if (direction_ == 0) {
            if (close <= a - b) step = -b;
        } else if (const double bottom = a - 2.0 * b; close <= bottom) {
            if (!(bottom < a)) return;
            reversal = span_bar(a - b, bottom, -1);
            run_start = bottom;
            step = -b;
        }
        if (step == 0.0) return;

        const RunEnd run = advance_run(run_start, step, close, UNLIMITED_STEPS);
        const uint64_t total = (reversal ? 1 : 0) + run.steps;
        if (total == 0) return;
        anchor_ = run.anchor;
        direction_ = step > 0.0 ? 1 : -1;

        const uint64_t skip = total > bars.capacity() ? total - bars.capacity() : 0;
        uint64_t run_skip = skip;
        if (reversal) {
            if (skip == 0) append_bar(bars, *reversal);
            else --run_skip;
        }
        emit_run(run_start, step, close, run.steps, run_skip, direction_, bars);
    }

private:
    std::optional<double> anchor_;  // the close of the last brick
    double box_size_;
    int8_t direction_ = 0;  // 0 none, +1 up, -1 down
};

}  // namespace

BuilderResult make_renko_bars(double box_size) {
    if (auto ok = check_positive(box_size, "box_size must be finite and positive"); !ok)
        return std::unexpected(ok.error());
    return std::make_unique<RenkoBars>(box_size);
}

}  // namespace tarvex::indicators::bars
