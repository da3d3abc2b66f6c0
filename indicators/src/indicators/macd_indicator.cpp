// MacdIndicator (alias Macd): the exponential MACD line, its signal and their histogram.
#include "kind.hpp"
#include "tarvex/indicators/macd_frame.hpp"

namespace tarvex::indicators {

class MacdIndicator final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // fast f, slow s, signal g
    MacdEmaLines lines;
    MacdFrame frame;

    static std::expected<MacdIndicator, IndicatorError> create(uint64_t f, uint64_t s, uint64_t g) {
        auto lines = MacdEmaLines::create(f, s, g);
        if (!lines) return std::unexpected(lines.error());
        MacdIndicator macd;
        macd.lines = *lines;
        return macd;
    }

    // A price that is not finite steps nothing and empties the outputs.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return frame.refuse();
        return frame.publish(lines.step(input.price));
    }
    IndicatorOutputs outputs() const override { return frame.outputs(); }
    size_t warmup() const override { return static_cast<size_t>(lines.warmup()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MacdIndicator)
