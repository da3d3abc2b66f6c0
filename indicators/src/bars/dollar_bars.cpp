// Dollar bars: candles are folded into a bar until the traded value (close times volume) of
// its candles reaches the threshold.
#include "bars/bar_kinds.hpp"
#include "bars/forming_bar.hpp"
#include "bars/price_run.hpp"

namespace tarvex::indicators::bars {
namespace {

class DollarBars final : public BarBuilder {
public:
    explicit DollarBars(double dollar_per_bar) : dollar_per_bar_(dollar_per_bar) {}

    void push(const IndicatorInput& input, Ring<Bar>& bars) override {
        if (!input.candle) return;
        const model::Candle& candle = *input.candle;
        bar_.fold(candle);
        bar_.volume += candle.volume;
        dollar_sum_ += candle.close * candle.volume;
        if (dollar_sum_ >= dollar_per_bar_) {
            append_bar(bars, bar_.finish(bar_.volume, bar_.direction_by_close()));
            dollar_sum_ = 0.0;
        }
    }

private:
    double dollar_per_bar_;
    FormingBar bar_;
    double dollar_sum_ = 0.0;
};

}  // namespace

BuilderResult make_dollar_bars(double dollar_per_bar) {
    if (auto ok = check_positive(dollar_per_bar, "dollar_per_bar must be finite and positive"); !ok)
        return std::unexpected(ok.error());
    return std::make_unique<DollarBars>(dollar_per_bar);
}

}  // namespace tarvex::indicators::bars
