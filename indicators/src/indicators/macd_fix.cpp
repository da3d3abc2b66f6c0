// MacdFix: the MACD of fixed 12 and 26 exponential lines whose factors are 0.15 and 0.075.
#include "kind.hpp"
#include "tarvex/indicators/macd_frame.hpp"

namespace tarvex::indicators {

class MacdFix final : public Indicator {
public:
    using Params = ParamList<Whole>;  // signal g
    MacdEmaLines lines;
    MacdFrame frame;

    // The periods 12 and 26 only count the seed inputs; the factors are fixed.
    static std::expected<MacdFix, IndicatorError> create(uint64_t g) {
        if (auto ok = check_period(g); !ok) return std::unexpected(ok.error());
        MacdFix macd;
        macd.lines.fast = EmaStage::with_factor(12, 0.15, 0.85);
        macd.lines.slow = EmaStage::with_factor(26, 0.075, 0.925);
        macd.lines.signal = EmaStage::with_period(g);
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

TARVEX_KIND(MacdFix)
