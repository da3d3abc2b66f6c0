// CloseVsOpen: the candle's return from its open, (close - open) / open.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Each candle is read on its own, without stored state, and gives a signed fraction rather than a
// percentage: an open of 100 and a close of 102 read 0.02.
class CloseVsOpen final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<CloseVsOpen, IndicatorError> create() { return CloseVsOpen{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        // The zero test avoids the division and reads 0 for such a candle. An open that is NaN
        // fails the test, goes through the division and is then dropped by the finite filter.
        return only_finite(c.open == 0.0 ? 0.0 : (c.close - c.open) / c.open);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(CloseVsOpen)
