// VolumeWeightedMacd: the MACD of two volume-weighted means of the closes, with an exponential
// signal.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/macd_frame.hpp"
#include "tarvex/indicators/vwma_kernel.hpp"

namespace tarvex::indicators {

// Feeds each candle's close and volume to two means and passes both results to macd_triple, whose
// callback steps the signal average with the MACD value it is handed. The frame turns the triple
// into the returned value and keeps what outputs() shows. All three periods are checked in create
// before any state is moved into the new object.
class VolumeWeightedMacd final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // fast f, slow s, signal g
    VwmaState fast;
    VwmaState slow;
    EmaStage signal;
    MacdFrame frame;

    static std::expected<VolumeWeightedMacd, IndicatorError> create(uint64_t f, uint64_t s, uint64_t g) {
        // Zeros are tested before the order of the periods, so f = 3, s = 0 reports a zero period
        // and not a fast period that is too long.
        if (f == 0 || s == 0 || g == 0) return std::unexpected(IndicatorError::zero_period());
        if (f >= s) return std::unexpected(IndicatorError::invalid_period("fast period must be strictly less than slow period"));
        auto fast = VwmaState::create(f);
        if (!fast) return std::unexpected(fast.error());
        auto slow = VwmaState::create(s);
        if (!slow) return std::unexpected(slow.error());
        if (auto ok = check_period(g); !ok) return std::unexpected(ok.error());
        VolumeWeightedMacd macd;
        macd.fast = std::move(*fast);
        macd.slow = std::move(*slow);
        macd.signal = EmaStage::with_period(g);
        return macd;
    }

    // An input without a candle steps nothing and empties the outputs.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return frame.refuse();
        const model::Candle& c = *input.candle;
        // Both means step on every candle before either result is used, which keeps them on the
        // same candles.
        const auto f = vwma_update(fast, c.close, c.volume);
        const auto s = vwma_update(slow, c.close, c.volume);
        return frame.publish(macd_triple(f, s, [this](double macd) { return ema_update(signal, macd); }));
    }
    IndicatorOutputs outputs() const override { return frame.outputs(); }
    // The candle that gives the first slow mean also counts as the signal's first input, hence the
    // -1: slow 26 and signal 9 need 26 + 9 - 1 = 34.
    size_t warmup() const override { return static_cast<size_t>(slow.n + signal.n - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(VolumeWeightedMacd)
