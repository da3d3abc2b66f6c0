// BandpassFilter: the band-pass of the price around period n, bandwidth w.
#include "kind.hpp"
#include "tarvex/indicators/bandpass_stage.hpp"
#include "tarvex/indicators/cycle_constants.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class BandpassFilter final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period n, bandwidth w
    BandpassStage stage;
    double bandwidth = 0.0;

    static std::expected<BandpassFilter, IndicatorError> create(uint64_t n, double w) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        if (!(std::isfinite(w) && w > 0.0 && w < 1.0))
            return std::unexpected(IndicatorError::invalid_parameter("bandpass bandwidth must be in (0, 1)"));
        BandpassFilter bf;
        bf.stage = BandpassStage::with_spread(n, w * FOUR_PI);
        bf.bandwidth = w;
        return bf;
    }

    // A value that overflows (a tiny period makes the filter unstable) stays in the stage.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        return only_finite(bandpass_step(stage, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(BandpassFilter)
