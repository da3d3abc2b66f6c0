// Point-and-figure columns from closing prices snapped down to the box grid: an X column rises
// box by box until the price falls `reversal_boxes` boxes below its top, an O column the
// mirror image; each completed column is a bar.
#include <cmath>

#include "bars/bar_kinds.hpp"
#include "bars/price_run.hpp"

namespace tarvex::indicators::bars {
namespace {

class PointAndFigureBars final : public BarBuilder {
public:
    PointAndFigureBars(double box_size, uint64_t reversal_boxes)
        : box_size_(box_size), reversal_boxes_(reversal_boxes),
          reversal_(box_size * static_cast<double>(reversal_boxes)) {}

    void push(const IndicatorInput& input, Ring<Bar>& bars) override {
        if (!input.candle) return;
        const double p = snap(input.candle->close);
        if (!started_) {
            started_ = true;
            column_high_ = p;
            column_low_ = p;
            return;
        }
        if (direction_ == 0) {
            if (p >= column_high_ + box_size_) {
                direction_ = 1;
                column_high_ = p;
            } else if (p <= column_low_ - box_size_) {
                direction_ = -1;
                column_low_ = p;
            }
        } else if (direction_ > 0) {
            if (p > column_high_) {
                column_high_ = p;
            } else if (p <= column_high_ - reversal_) {
                append_bar(bars, Bar{std::nullopt, column_low_, column_high_, column_low_, column_high_, 1});
                column_high_ -= box_size_;  // the O column starts one box below the top
                column_low_ = p;
                direction_ = -1;
            }
        } else {
            if (p < column_low_) {
                column_low_ = p;
            } else if (p >= column_low_ + reversal_) {
                append_bar(bars, Bar{std::nullopt, column_high_, column_high_, column_low_, column_low_, -1});
                column_low_ += box_size_;  // the X column starts one box above the bottom
                column_high_ = p;
                direction_ = 1;
            }
        }
    }

private:
    // The grid line at or below the close. A box so small that the close counts more boxes than
    // a double holds leaves the close as it is, rather than an infinite price.
    double snap(double close) const {
        const double boxes = close / box_size_;
        if (std::isinf(boxes) && std::isfinite(close)) return close;
        return box_size_ * std::floor(boxes);
    }

    double box_size_;
    uint64_t reversal_boxes_;
    double reversal_;  // box_size × reversal_boxes
    double column_high_ = 0.0;
    double column_low_ = 0.0;
    int8_t direction_ = 0;  // 0 none, +1 X column, -1 O column
    bool started_ = false;
};

}  // namespace

BuilderResult make_point_and_figure_bars(double box_size, uint64_t reversal_boxes) {
    if (auto ok = check_positive(box_size, "box_size must be finite and positive"); !ok)
        return std::unexpected(ok.error());
    if (auto ok = check_period(reversal_boxes); !ok) return std::unexpected(ok.error());
    return std::make_unique<PointAndFigureBars>(box_size, reversal_boxes);
}

}  // namespace tarvex::indicators::bars
