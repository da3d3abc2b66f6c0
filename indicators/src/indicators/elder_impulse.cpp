// ElderImpulse: +1 when both an exponential trend and the MACD histogram rose, -1 when both fell,
// 0 otherwise.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/macd_frame.hpp"

namespace tarvex::indicators {

// Each finite price steps a trend average and the MACD lines. When both give a value, the new
// trend and histogram are compared with the pair kept from the time before, and the directions of
// the two moves decide the result. The pair is stored even when there is nothing yet to compare it
// with.
class ElderImpulse final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole, Whole>;  // trend e, fast f, slow s, signal g
    struct TrendAndHistogram {
        double trend = 0.0;
        double histogram = 0.0;
    };
    EmaStage trend;
    MacdEmaLines lines;
    // Set whenever the lines give a triple, even while the trend is still warming up.
    std::optional<MacdTriple> last_triple;
    std::optional<TrendAndHistogram> previous;
    std::optional<double> last;

    static std::expected<ElderImpulse, IndicatorError> create(uint64_t e, uint64_t f, uint64_t s, uint64_t g) {
        // The trend period is checked before the MACD lengths, so its error is the one returned
        // when both are invalid.
        if (auto ok = check_period(e); !ok) return std::unexpected(ok.error());
        auto lines = MacdEmaLines::create(f, s, g);
        if (!lines) return std::unexpected(lines.error());
        ElderImpulse impulse;
        impulse.trend = EmaStage::with_period(e);
        impulse.lines = *lines;
        return impulse;
    }

    // The trend is stepped first, whatever the histogram gives; the first value compares two
    // consecutive (trend, histogram) pairs.
    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        const auto t = ema_update(trend, x);
        const auto triple = lines.step(x);
        if (!triple) return std::nullopt;
        last_triple = *triple;
        if (!t) return std::nullopt;
        // The old pair must be copied before the next line overwrites it, or each pair would be
        // compared with itself and the result would always be 0.
        const std::optional<TrendAndHistogram> before = previous;
        previous = TrendAndHistogram{*t, triple->histogram};
        if (!before) return std::nullopt;
        // A histogram going from 0.2 to 0.3 while the trend goes from 100 to 101 gives 1. If the
        // trend stays at 100 the result is 0, since both comparisons are strict.
        const bool rose = triple->histogram > before->histogram && *t > before->trend;
        const bool fell = triple->histogram < before->histogram && *t < before->trend;
        const double impulse = rose ? 1.0 : fell ? -1.0 : 0.0;
        last = impulse;
        return impulse;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The slower of the two parts sets when the first pair is complete, and one more input is
    // needed to compare it. Parts ready after 34 and 13 inputs give a warm-up of 35.
    size_t warmup() const override { return static_cast<size_t>(std::max(lines.warmup(), trend.n) + 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ElderImpulse)
