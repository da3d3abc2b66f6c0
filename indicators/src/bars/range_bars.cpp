// Range bars from closing prices: one bar for every `range` that the close moves away from the
// anchor, upward bars first; a reversal needs only one range.
#include <optional>

#include "bars/bar_kinds.hpp"
#include "bars/price_run.hpp"

namespace tarvex::indicators::bars {
namespace {

class RangeBars final : public BarBuilder {
public:
    explicit RangeBars(double range) : range_(range) {}

    void push(const IndicatorInput& input, Ring<Bar>& bars) override {
        if (!input.candle) return;
        const double close = input.candle->close;
        if (!anchor_) {
            anchor_ = close;
            return;
        }
        // Count the whole move first, then make only the bars that the ring keeps.
        const double start = *anchor_;
        const RunEnd up = advance_run(start, range_, close, UNLIMITED_STEPS);
        // A range that no longer moves the anchor ends the move.
        const RunEnd down = up.stalled ? RunEnd{0, up.anchor, true}
                                       : advance_run(up.anchor, -range_, close, UNLIMITED_STEPS);
        anchor_ = down.anchor;
        const uint64_t total = up.steps + down.steps;
        const uint64_t skip = total > bars.capacity() ? total - bars.capacity() : 0;
        emit_run(start, range_, close, up.steps, skip, 1, bars);
        emit_run(up.anchor, -range_, close, down.steps, skip > up.steps ? skip - up.steps : 0, -1, bars);
    }

private:
    std::optional<double> anchor_;
    double range_;
};

}  // namespace

BuilderResult make_range_bars(double range) {
    if (auto ok = check_positive(range, "range must be finite and positive"); !ok) return std::unexpected(ok.error());
    return std::make_unique<RangeBars>(range);
}

}  // namespace tarvex::indicators::bars
