// Kagi lines from closing prices: a line runs while the closes extend it and turns once a
// close comes back by the reversal amount from the line's extreme; each completed line is a bar.
#include <optional>

#include "bars/bar_kinds.hpp"
#include "bars/price_run.hpp"

namespace tarvex::indicators::bars {
namespace {

class KagiBars final : public BarBuilder {
public:
    explicit KagiBars(double reversal) : reversal_(reversal) {}

    void push(const IndicatorInput& input, Ring<Bar>& bars) override {
        if (!input.candle) return;
        const double close = input.candle->close;
        if (!extreme_) {
            extreme_ = close;
            line_start_ = close;
            return;
        }
        double& extreme = *extreme_;
        if (direction_ == 0) {
            if (close > extreme) {
                direction_ = 1;
                extreme = close;
            } else if (close < extreme) {
                direction_ = -1;
                extreme = close;
            }
        } else if (direction_ > 0) {
            if (close > extreme) {
                extreme = close;
            } else if (close <= extreme - reversal_) {
                turn(bars, close);
            }
        } else {
            if (close < extreme) {
                extreme = close;
            } else if (close >= extreme + reversal_) {
                turn(bars, close);
            }
        }
    }

private:
    // The line from its start to the extreme is complete; the next starts at that extreme.
    void turn(Ring<Bar>& bars, double close) {
        append_bar(bars, span_bar(line_start_, *extreme_, direction_));
        line_start_ = *extreme_;
        direction_ = static_cast<int8_t>(-direction_);
        extreme_ = close;
    }

    std::optional<double> extreme_;
    double reversal_;
    double line_start_ = 0.0;
    int8_t direction_ = 0;  // 0 none, +1 up, -1 down
};

}  // namespace

BuilderResult make_kagi_bars(double reversal) {
    if (auto ok = check_positive(reversal, "reversal must be finite and positive"); !ok)
        return std::unexpected(ok.error());
    return std::make_unique<KagiBars>(reversal);
}

}  // namespace tarvex::indicators::bars
