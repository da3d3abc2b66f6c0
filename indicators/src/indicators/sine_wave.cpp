// SineWave: the sine of the dominant-cycle phase.
#include "kind.hpp"
#include "tarvex/indicators/dc_phasor.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Feeds each finite price to a dominant-cycle phase state and answers the sine of the phase that
// comes back. All memory between calls sits in that state, and no value is given while it has no
// phase.
class SineWave final : public Indicator {
public:
    using Params = ParamList<>;
    static constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;
    HtDcPhaseState state;

    static std::expected<SineWave, IndicatorError> create() { return SineWave{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        const auto phase = ht_dc_phase_update(state, input.price);
        if (!phase) return std::nullopt;
        // The phase is scaled from degrees because std::sin takes radians: 90 becomes about 1.5708
        // and gives 1.
        return only_finite(std::sin(*phase * RADIANS_PER_DEGREE));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<50>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SineWave)
