// Apo: the absolute price oscillator, fast minus slow exponential average.
#include "kind.hpp"
#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Runs one price through two exponential averages of different periods and returns the fast one
// less the slow one. Periods are checked in create before either stage is built, and update then
// feeds both stages the same prices, so they stay in step.
class Apo final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // fast f, slow s
    uint64_t f = 0;
    uint64_t s = 0;
    EmaStage fast;
    EmaStage slow;

    static std::expected<Apo, IndicatorError> create(uint64_t f, uint64_t s) {
        if (f == 0 || s == 0) return std::unexpected(IndicatorError::zero_period());
        if (f >= s) return std::unexpected(IndicatorError::invalid_period("APO fast period must be strictly less than slow"));
        for (const uint64_t n : {f, s})
            if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        Apo apo;
        apo.f = f;
        apo.s = s;
        apo.fast = EmaStage::with_period(f);
        apo.slow = EmaStage::with_period(s);
        return apo;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        // Both stages advance before either result is tested. Returning as soon as the fast one
        // had no value would keep that price from the slow one.
        const auto a = ema_update(fast, input.price);
        const auto b = ema_update(slow, input.price);
        if (!a || !b) return std::nullopt;
        return only_finite(*a - *b);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // The slow period alone sets the warmup, since create ensures f < s: 12 and 26 give 26.
    size_t warmup() const override { return static_cast<size_t>(s); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Apo)
