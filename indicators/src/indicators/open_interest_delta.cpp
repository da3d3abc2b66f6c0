// OpenInterestDelta: the change of open interest since the previous derivatives input.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Each open interest reading is compared with the last one stored; inputs without derivatives
// leave that reading in place, so a difference can span them.
class OpenInterestDelta final : public Indicator {
public:
    using Params = ParamList<>;
    std::optional<double> previous;

    static std::expected<OpenInterestDelta, IndicatorError> create() { return OpenInterestDelta{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.derivatives) return std::nullopt;
        const double oi = input.derivatives->open_interest;
        // The new reading is stored before the early return below, so the first call still sets
        // the baseline. Readings 500 then 480 give no answer, then -20.
        const std::optional<double> before = std::exchange(previous, oi);
        if (!before) return std::nullopt;
        return only_finite(oi - *before);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OpenInterestDelta)
