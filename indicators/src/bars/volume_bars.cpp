// Volume bars: candles are folded into a bar until their summed volume reaches the threshold.
#include "bars/bar_kinds.hpp"
#include "bars/forming_bar.hpp"
#include "bars/price_run.hpp"

namespace tarvex::indicators::bars {
namespace {

class VolumeBars final : public BarBuilder {
public:
    explicit VolumeBars(double volume_per_bar) : volume_per_bar_(volume_per_bar) {}

    // A candle is never split: when the sum stands at 60 with a threshold of 100, a candle of
    // volume 70 closes the bar at 130. One push appends at most one bar, however large the volume.
    void push(const IndicatorInput& input, Ring<Bar>& bars) override {
        if (!input.candle) return;
        bar_.fold(*input.candle);
        bar_.volume += input.candle->volume;
        if (bar_.volume >= volume_per_bar_) append_bar(bars, bar_.finish(bar_.volume, bar_.direction_by_close()));
    }

private:
    double volume_per_bar_;
    FormingBar bar_;
};

}  // namespace

BuilderResult make_volume_bars(double volume_per_bar) {
    // A threshold of zero would be met by any candle at once, and a NaN threshold would never be
    // met.
    if (auto ok = check_positive(volume_per_bar, "volume_per_bar must be finite and positive"); !ok)
        return std::unexpected(ok.error());
    return std::make_unique<VolumeBars>(volume_per_bar);
}

}  // namespace tarvex::indicators::bars
