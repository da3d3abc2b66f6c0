// McGinleyDynamic: an average that speeds up when the price runs away from it; seeded like Smma.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/smma_state.hpp"

namespace tarvex::indicators {

class McGinleyDynamic final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    SmmaState state;

    static std::expected<McGinleyDynamic, IndicatorError> create(uint64_t n) {
        auto state = SmmaState::create(n);
        if (!state) return std::unexpected(state.error());
        McGinleyDynamic md;
        md.state = std::move(*state);
        return md;
    }

    // Once seeded, a price or value that is not above 0 leaves the value as it is.
    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        if (!state.value) {
            smma_seed(state, x);
            return only_finite(state.value);
        }
        double value = *state.value;
        if (x > 0.0 && value > 0.0) {
            const double r = x / value;
            value = value + (x - value) / (((r * r) * (r * r)) * (static_cast<double>(state.n) * 0.6));
            state.value = value;
        }
        return only_finite(value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(McGinleyDynamic)
