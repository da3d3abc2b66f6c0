// Mama: the MESA adaptive moving average, with its following average fama beside it.
#include <array>
#include <string_view>

#include "kind.hpp"
#include "tarvex/indicators/mama_state.hpp"
#include "tarvex/indicators/named_outputs.hpp"

namespace tarvex::indicators {

// Passes each finite price to the adaptive state and publishes the pair it returns, with mama also
// serving as the main value. The outputs are emptied at the start of each update, so they are
// filled only when that same update returns a value.
class Mama final : public Indicator {
public:
    using Params = ParamList<Real, Real>;  // fast limit, slow limit
    static constexpr std::array<std::string_view, 2> NAMES{"mama", "fama"};
    NamedOutputs<2> latest{NAMES};
    MamaState state;

    static std::expected<Mama, IndicatorError> create(double fast_limit, double slow_limit) {
        auto state = MamaState::create(fast_limit, slow_limit);
        if (!state) return std::unexpected(state.error());
        Mama m;
        m.state = *state;
        return m;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!std::isfinite(input.price)) return std::nullopt;
        const auto pair = mama_update(state, input.price);
        // One value that is not finite withholds both, so mama and fama appear or vanish together.
        // The state has already taken in the price by this point.
        if (!pair || !std::isfinite(pair->mama) || !std::isfinite(pair->fama)) return std::nullopt;
        // The order must match NAMES, since the values are given by position.
        latest.publish({pair->mama, pair->fama});
        return pair->mama;
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::constant_warmup<33>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Mama)
