// DrawdownDuration: how many inputs the price has stayed below its highest value so far.
#include "kind.hpp"

#include <limits>

namespace tarvex::indicators {

// Carries the highest price so far and a count of the finite prices since it was last reached.
// Prices of 10, 9, 8, 10 read 0, 1, 2, 0.
class DrawdownDuration final : public Indicator {
public:
    using Params = ParamList<>;
    std::optional<double> peak;
    uint32_t duration = 0;

    static std::expected<DrawdownDuration, IndicatorError> create() { return DrawdownDuration{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        // Matching the peak counts as reaching it again, so an equal price also resets the count.
        if (!peak || x >= *peak) {
            peak = x;
            duration = 0;
            return 0.0;
        }
        // The count stops at its maximum, since wrapping round to 0 would read as a new peak.
        if (duration != std::numeric_limits<uint32_t>::max()) ++duration;
        return static_cast<double>(duration);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DrawdownDuration)
