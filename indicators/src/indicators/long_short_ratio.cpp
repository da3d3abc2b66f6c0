// LongShortRatio: long positions per short position; 0.0 while no short is held.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Divides the two position sizes of the current tick and keeps no state, so a tick without
// derivatives data simply has no value.
class LongShortRatio final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<LongShortRatio, IndicatorError> create() { return LongShortRatio{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.derivatives) return std::nullopt;
        const DerivativesTick& d = *input.derivatives;
        // Long 30 against short 20 gives 1.5. The zero test avoids a division by zero, but it also
        // means that 0.0 can stand for no shorts or for no longs.
        return only_finite(d.short_size == 0.0 ? 0.0 : d.long_size / d.short_size);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(LongShortRatio)
