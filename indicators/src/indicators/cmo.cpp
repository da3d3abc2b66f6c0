// Cmo: the Chande momentum oscillator, the up moves less the down moves of the last n over their
// total, -100 to 100.
#include "kind.hpp"
#include "tarvex/indicators/cmo_kernel.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class Cmo final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    CmoState state;

    static std::expected<Cmo, IndicatorError> create(uint64_t n) {
        auto state = CmoState::create(n);
        if (!state) return std::unexpected(state.error());
        Cmo cmo;
        cmo.state = std::move(*state);
        return cmo;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return only_finite(cmo_update(state, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(state.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Cmo)
