// ZeroLagMacd: the MACD of two zero-lag exponential averages, with a zero-lag signal.
#include "kind.hpp"
#include "tarvex/indicators/macd_frame.hpp"
#include "tarvex/indicators/zlema_kernel.hpp"

namespace tarvex::indicators {

class ZeroLagMacd final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // fast f, slow s, signal g
    ZlemaState fast;
    ZlemaState slow;
    // Fed with the difference of the two averages, not with the price, so it starts later than
    // they do.
    ZlemaState signal;
    MacdFrame frame;

    static std::expected<ZeroLagMacd, IndicatorError> create(uint64_t f, uint64_t s, uint64_t g) {
        // Zeros are refused before the order of the periods is checked, so f = 0 with s = 0 is
        // reported as a zero period and not as a wrong order.
        if (f == 0 || s == 0 || g == 0) return std::unexpected(IndicatorError::zero_period());
        if (f >= s) return std::unexpected(IndicatorError::invalid_period("ZeroLagMACD fast period must be strictly less than slow"));
        auto fast = ZlemaState::create(f);
        if (!fast) return std::unexpected(fast.error());
        auto slow = ZlemaState::create(s);
        if (!slow) return std::unexpected(slow.error());
        auto signal = ZlemaState::create(g);
        if (!signal) return std::unexpected(signal.error());
        ZeroLagMacd macd;
        macd.fast = std::move(*fast);
        macd.slow = std::move(*slow);
        macd.signal = std::move(*signal);
        return macd;
    }

    // Each average refuses a price that is not finite itself; the outputs are emptied.
    std::optional<double> update(const IndicatorInput& input) override {
        // Both averages take the price before anything is published, so they stay in step even
        // while one of them has no value yet.
        const auto f = zlema_update(fast, input.price);
        const auto s = zlema_update(slow, input.price);
        // The signal average moves only when macd_triple calls the lambda with a MACD value.
        return frame.publish(macd_triple(f, s, [this](double macd) { return zlema_update(signal, macd); }));
    }
    IndicatorOutputs outputs() const override { return frame.outputs(); }
    // The slow average's first value is also the signal's first input, so that step is counted
    // once: warm-ups of 10 and 5 give 14.
    size_t warmup() const override { return static_cast<size_t>(slow.warmup() + signal.warmup() - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ZeroLagMacd)
