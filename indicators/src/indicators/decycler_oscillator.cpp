// DecyclerOscillator: the fast decycler minus the slow one.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/highpass_stage.hpp"

namespace tarvex::indicators {

// Sends each finite price through two independent high-pass stages of different periods and
// reports the difference between the two trends they leave.
class DecyclerOscillator final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // fast period f, slow period s
    HighpassStage fast;
    HighpassStage slow;

    static std::expected<DecyclerOscillator, IndicatorError> create(uint64_t f, uint64_t s) {
        if (f == 0 || s == 0) return std::unexpected(IndicatorError::zero_period());
        // Equal periods are refused too, as both stages would then agree and the result would stay
        // at 0. With f below s, the limit check on s that follows bounds f as well.
        if (f >= s) return std::unexpected(IndicatorError::invalid_period("fast period must be strictly less than slow period"));
        if (s > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        DecyclerOscillator d;
        d.fast = HighpassStage::with_period(f);
        d.slow = HighpassStage::with_period(s);
        return d;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        if (!std::isfinite(p)) return std::nullopt;
        const double fast_hp = highpass_step(fast, p);
        const double slow_hp = highpass_step(slow, p);
        // The price cancels, leaving the slow high-pass minus the fast one, apart from rounding.
        // For price 100 with high-passes 1 and 3, the trends are 99 and 97 and the result is 2.
        return only_finite((p - fast_hp) - (p - slow_hp));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(DecyclerOscillator)
