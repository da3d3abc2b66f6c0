// Vzo: the volume zone oscillator, the exponential average of volume signed by the close's move
// in percent of the exponential average of volume.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Compares each close with the one before to give the candle's volume a sign, then steps two
// averages of the same period, one with the signed volume and one with the plain volume. The value
// is 100 times their ratio, given only when both have been seeded and both took this candle's
// input.
class Vzo final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<double> prev_close;
    EmaStage signed_volume;
    EmaStage volume;

    static std::expected<Vzo, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        Vzo vzo;
        vzo.signed_volume = EmaStage::with_period(n);
        vzo.volume = EmaStage::with_period(n);
        return vzo;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        // The close is stored before the early return, so the first candle serves only as the
        // reference for the second.
        const auto previous = std::exchange(prev_close, c.close);
        if (!previous) return std::nullopt;
        const double v = c.volume;
        // An unchanged close counts as 0.0, as does a comparison with NaN, since both tests are
        // then false.
        const double signed_v = c.close > *previous ? v : c.close < *previous ? -v : 0.0;
        const bool signed_finite = std::isfinite(signed_v);
        const bool volume_finite = std::isfinite(v);
        // An input that is not finite is kept out of its average, where it would linger in later
        // values.
        if (signed_finite) ema_update(signed_volume, signed_v);
        if (volume_finite) ema_update(volume, v);
        if (!signed_finite || !signed_volume.seeded || !volume_finite || !volume.seeded) return std::nullopt;
        // Avoids dividing by zero when the averaged volume is zero.
        if (volume.value == 0.0) return 0.0;
        // Averages of 30 signed and 40 plain give 30 * 100 / 40 = 75.
        return only_finite((signed_volume.value * 100.0) / volume.value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(volume.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Vzo)
