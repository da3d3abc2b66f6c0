// Tick bars: a fixed number of candles per bar.
#include "bars/bar_kinds.hpp"
#include "bars/forming_bar.hpp"
#include "bars/price_run.hpp"

namespace tarvex::indicators::bars {
namespace {

class TickBars final : public BarBuilder {
public:
    explicit TickBars(uint64_t ticks_per_bar) : ticks_per_bar_(ticks_per_bar) {}

    // An input without a candle leaves the forming bar as it stands.
    void push(const IndicatorInput& input, Ring<Bar>& bars) override {
        if (!input.candle) return;
        bar_.fold(*input.candle);
        bar_.volume += input.candle->volume;
        // The test comes after the fold and the sum, so the candle that completes a bar belongs to
        // it and its volume is in the total passed to `finish`.
        if (bar_.count >= ticks_per_bar_) append_bar(bars, bar_.finish(bar_.volume, bar_.direction_by_close()));
    }

private:
    uint64_t ticks_per_bar_;
    FormingBar bar_;
};

}  // namespace

BuilderResult make_tick_bars(uint64_t ticks_per_bar) {
    // A refused count returns the error before any builder is allocated.
    if (auto ok = check_period(ticks_per_bar); !ok) return std::unexpected(ok.error());
    return std::make_unique<TickBars>(ticks_per_bar);
}

}  // namespace tarvex::indicators::bars
