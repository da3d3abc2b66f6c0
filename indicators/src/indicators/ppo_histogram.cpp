// PpoHistogram: the percentage price oscillator minus its exponential signal.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ppo_state.hpp"

namespace tarvex::indicators {

// Chains two stages: a finite price moves the oscillator, and the oscillator's value then moves
// the signal average. The result is the gap between the two, so nothing comes out until both
// stages have a value.
class PpoHistogram final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // fast f, slow s, signal g
    PpoState ppo;
    EmaStage signal;
    // Written before the finite check and left alone by the early returns, so it can be older than
    // the latest input or not finite.
    std::optional<double> last;

    // The signal period is checked before the oscillator's own rules.
    static std::expected<PpoHistogram, IndicatorError> create(uint64_t f, uint64_t s, uint64_t g) {
        if (auto ok = check_period(g); !ok) return std::unexpected(ok.error());
        auto ppo = PpoState::create(f, s);
        if (!ppo) return std::unexpected(ppo.error());
        PpoHistogram histogram;
        histogram.ppo = *ppo;
        histogram.signal = EmaStage::with_period(g);
        return histogram;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        const auto p = ppo_update(ppo, input.price);
        // The oscillator has already advanced at this point, but the signal is fed finite values
        // only.
        if (!p || !std::isfinite(*p)) return std::nullopt;
        const auto s = ema_update(signal, *p);
        if (!s) return std::nullopt;
        last = *p - *s;
        return only_finite(*last);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The oscillator's first value is also the signal's first input, hence the minus one: a slow
    // period of 26 and a signal of 9 need 34 prices.
    size_t warmup() const override { return static_cast<size_t>(ppo.slow.n + signal.n - 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(PpoHistogram)
