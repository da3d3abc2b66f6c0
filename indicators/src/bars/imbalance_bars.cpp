// Imbalance bars: each candle's close votes +1 when above the previous close and -1 when below
// (an unchanged close repeats the last vote); a bar completes when the votes' sum reaches the
// threshold in either direction.
#include <cmath>
#include <optional>

#include "bars/bar_kinds.hpp"
#include "bars/forming_bar.hpp"
#include "bars/price_run.hpp"

namespace tarvex::indicators::bars {
namespace {

class ImbalanceBars final : public BarBuilder {
public:
    explicit ImbalanceBars(double threshold) : threshold_(threshold) {}

    void push(const IndicatorInput& input, Ring<Bar>& bars) override {
        if (!input.candle) return;
        const double close = input.candle->close;
        bar_.fold(*input.candle);
        if (previous_close_) {
            const int8_t sign = close > *previous_close_ ? 1 : close < *previous_close_ ? -1 : last_sign_;
            imbalance_ += sign;
            last_sign_ = sign;
        }
        previous_close_ = close;
        // The previous close and the last vote carry over into the next bar.
        if (std::fabs(imbalance_) >= threshold_) {
            append_bar(bars, bar_.finish(std::nullopt, imbalance_ > 0.0 ? 1 : -1));
            imbalance_ = 0.0;
        }
    }

private:
    std::optional<double> previous_close_;
    double threshold_;
    FormingBar bar_;
    double imbalance_ = 0.0;
    int8_t last_sign_ = 0;
};

}  // namespace

BuilderResult make_imbalance_bars(double threshold) {
    if (auto ok = check_positive(threshold, "threshold must be finite and positive"); !ok)
        return std::unexpected(ok.error());
    return std::make_unique<ImbalanceBars>(threshold);
}

}  // namespace tarvex::indicators::bars
