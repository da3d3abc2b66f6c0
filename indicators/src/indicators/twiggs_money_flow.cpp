// TwiggsMoneyFlow: Wilder-smoothed accumulation over the true range, divided by the smoothed volume.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Weighs each candle's volume by where the close falls in a range widened to the previous close,
// then smooths that and the raw volume alike and returns their ratio. The first n values of each
// are gathered in seed sums, whose means start the smoothing; from then on only the smoothed pair
// moves.
class TwiggsMoneyFlow final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<double> prev_close;
    std::optional<double> smoothed_ad;
    std::optional<double> smoothed_volume;
    uint64_t n = 0;
    double seed_ad = 0.0;
    double seed_volume = 0.0;
    uint64_t seed_count = 0;

    static std::expected<TwiggsMoneyFlow, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        TwiggsMoneyFlow tmf;
        tmf.n = n;
        return tmf;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const auto previous = std::exchange(prev_close, c.close);
        if (!previous) return std::nullopt;
        const double true_high = std::fmax(c.high, *previous);
        const double true_low = std::fmin(c.low, *previous);
        const double range = true_high - true_low;
        // The factor runs from -1 with the close at the true low to 1 at the true high. For a true
        // range of 9 to 12, a close of 11 and a volume of 300, it is (22 - 12 - 9) / 3, giving
        // 100. A range of 0 would divide by zero, so it counts as 0.
        const double ad = range <= 0.0 ? 0.0 : (c.volume * ((c.close + c.close - true_high) - true_low)) / range;
        const double nf = static_cast<double>(n);
        if (smoothed_ad && smoothed_volume) {
            // Each step closes 1/n of the gap to the new value: with n = 4, 100 moves to 110 on an
            // input of 140.
            smoothed_ad = *smoothed_ad + (ad - *smoothed_ad) / nf;
            smoothed_volume = *smoothed_volume + (c.volume - *smoothed_volume) / nf;
        } else {
            seed_ad += ad;
            seed_volume += c.volume;
            if (++seed_count < n) return std::nullopt;
            // Both values are set together on the nth pair, and this same update already returns a
            // ratio.
            smoothed_ad = seed_ad / nf;
            smoothed_volume = seed_volume / nf;
        }
        if (*smoothed_volume == 0.0) return 0.0;
        return only_finite(*smoothed_ad / *smoothed_volume);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TwiggsMoneyFlow)
