// VolumeOscillator: the fast mean volume's distance from the slow one, in percent of the slow.
#include "kind.hpp"
#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

class VolumeOscillator final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // fast, slow
    SmaState fast_mean;
    SmaState slow_mean;
    NonZeroTerms slow_nonzero;  // of the volumes in the slow window

    static std::expected<VolumeOscillator, IndicatorError> create(uint64_t fast, uint64_t slow) {
        if (fast == 0 || slow == 0) return std::unexpected(IndicatorError::zero_period());
        if (fast >= slow) return std::unexpected(IndicatorError::invalid_period("VolumeOscillator needs fast < slow"));
        auto fast_mean = SmaState::create(fast);
        if (!fast_mean) return std::unexpected(fast_mean.error());
        auto slow_mean = SmaState::create(slow);
        if (!slow_mean) return std::unexpected(slow_mean.error());
        VolumeOscillator vo;
        vo.fast_mean = std::move(*fast_mean);
        vo.slow_mean = std::move(*slow_mean);
        return vo;
    }

    // The slow mean is tested against 0 as it reads while its window holds no volume, not with
    // the residue of volumes that have left.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const double volume = input.candle->volume;
        if (std::isfinite(volume)) {
            if (slow_mean.filled == slow_mean.n) slow_nonzero.leave(slow_mean.values[slow_mean.position]);
            slow_nonzero.enter(volume);
        }
        const auto fast = sma_update(fast_mean, volume);
        const auto slow = sma_update(slow_mean, volume);
        if (!fast || !slow) return std::nullopt;
        if (slow_nonzero.all_zero() || *slow == 0.0) return 0.0;
        return only_finite(((*fast - *slow) * 100.0) / *slow);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::slow_length_warmup(slow_mean.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(VolumeOscillator)
