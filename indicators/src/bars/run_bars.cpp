// Run bars: a bar completes when the closes have moved the same way (an unchanged close
// extending the run) for `run_length` candles in a row.
#include <optional>

#include "bars/bar_kinds.hpp"
#include "bars/forming_bar.hpp"
#include "bars/price_run.hpp"

namespace tarvex::indicators::bars {
namespace {

class RunBars final : public BarBuilder {
public:
    explicit RunBars(uint64_t run_length) : run_length_(run_length) {}

    void push(const IndicatorInput& input, Ring<Bar>& bars) override {
        if (!input.candle) return;
        const double close = input.candle->close;
        bar_.fold(*input.candle);
        if (!previous_close_) {
            previous_close_ = close;
            return;
        }
        if (close > *previous_close_ || close < *previous_close_) {
            const int8_t sign = close > *previous_close_ ? 1 : -1;
            if (sign != run_direction_) {
                run_direction_ = sign;
                run_ = 1;
            } else {
                ++run_;
            }
        } else if (run_direction_ == 0) {
            previous_close_ = close;
            return;
        } else {
            ++run_;
        }
        previous_close_ = close;
        if (run_ >= run_length_) {
            append_bar(bars, bar_.finish(std::nullopt, run_direction_));
            run_ = 0;
            run_direction_ = 0;
        }
    }

private:
    std::optional<double> previous_close_;
    uint64_t run_length_;
    FormingBar bar_;
    uint64_t run_ = 0;
    int8_t run_direction_ = 0;  // 0 until a first move
};

}  // namespace

BuilderResult make_run_bars(uint64_t run_length) {
    if (auto ok = check_period(run_length); !ok) return std::unexpected(ok.error());
    return std::make_unique<RunBars>(run_length);
}

}  // namespace tarvex::indicators::bars
