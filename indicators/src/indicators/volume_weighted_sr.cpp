// VolumeWeightedSr: the volume-weighted mean low and high of the last n candles as support and
// resistance; the plain means while the window holds no volume.
#include "kind.hpp"
#include "tarvex/indicators/window_sum.hpp"

#include <array>

namespace tarvex::indicators {

// Pushes each candle into five sums of equal length, two of them weighted by volume, and derives
// both levels from them once the window is full. The pair is stored in reported, and has_reported
// decides whether outputs() shows it. The five pushes must stay together: they make the sums cover
// the same candles and let volumes.full() answer for all of them.
class VolumeWeightedSr final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    static constexpr std::array<std::string_view, 2> NAMES = {"support", "resistance"};
    // All rebuilt every n candles, on the same push.
    WindowSum high_volume;
    WindowSum low_volume;
    WindowSum volumes;
    WindowSum highs;
    WindowSum lows;
    uint64_t n = 0;
    std::array<IndicatorOutput, 2> reported{};
    bool has_reported = false;

    static std::expected<VolumeWeightedSr, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        VolumeWeightedSr sr;
        for (WindowSum* sum : {&sr.high_volume, &sr.low_volume, &sr.volumes, &sr.highs, &sr.lows}) *sum = WindowSum(n, n);
        sr.n = n;
        return sr;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        high_volume.push(c.high * c.volume);
        low_volume.push(c.low * c.volume);
        volumes.push(c.volume);
        highs.push(c.high);
        lows.push(c.low);
        // Cleared once a candle is pushed, so a candle that yields no levels shows none. An input
        // without a candle returns earlier and leaves the last levels in place.
        has_reported = false;
        if (!volumes.full()) return std::nullopt;
        const double volume = volumes.for_zero_test();
        const double nf = static_cast<double>(n);
        // With n = 2, lows 10 and 20 and volumes 1 and 3, support is (10 + 60) / 4 = 17.5; without
        // volume it is 30 / 2 = 15. A NaN volume total also fails the test and takes the plain
        // mean.
        const double support = volume > 0.0 ? low_volume.sum() / volume : lows.sum() / nf;
        const double resistance = volume > 0.0 ? high_volume.sum() / volume : highs.sum() / nf;
        // One level that is not finite withholds both, though the candle stays in the sums.
        if (!std::isfinite(support) || !std::isfinite(resistance)) return std::nullopt;
        reported = {IndicatorOutput{NAMES[0], support}, IndicatorOutput{NAMES[1], resistance}};
        has_reported = true;
        return support;
    }
    IndicatorOutputs outputs() const override {
        if (!has_reported) return slots::no_outputs();
        return reported;
    }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(VolumeWeightedSr)
