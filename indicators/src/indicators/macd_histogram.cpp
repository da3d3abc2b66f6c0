// MacdHistogram: the exponential MACD line minus its signal.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/macd_frame.hpp"

namespace tarvex::indicators {

// Steps the shared exponential lines with each finite price and returns just the histogram of the
// triple they produce, so a MACD of 1.5 with a signal of 1.2 gives 0.3.
class MacdHistogram final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // fast f, slow s, signal g
    MacdEmaLines lines;
    // The newest complete triple; refused prices and warm-up steps leave it as it was. It is
    // stored before the finite test, so it can hold a histogram that update did not return.
    std::optional<MacdTriple> last;

    static std::expected<MacdHistogram, IndicatorError> create(uint64_t f, uint64_t s, uint64_t g) {
        auto lines = MacdEmaLines::create(f, s, g);
        if (!lines) return std::unexpected(lines.error());
        MacdHistogram histogram;
        histogram.lines = *lines;
        return histogram;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // This test must precede the step: an exponential average carries its past forward, so one
        // NaN would spoil later values too.
        if (!std::isfinite(input.price)) return std::nullopt;
        const auto triple = lines.step(input.price);
        if (!triple) return std::nullopt;
        last = *triple;
        return only_finite(triple->histogram);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(lines.warmup()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MacdHistogram)
