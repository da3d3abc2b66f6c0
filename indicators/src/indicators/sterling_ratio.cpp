// SterlingRatio: the mean of the last n per-step returns over the mean depth of the drawdown episodes of the equity curve they compound.
#include "kind.hpp"
#include "tarvex/indicators/equity_episodes.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// Takes the input price as a per-step return, keeps the last n in a ring and, once it is full,
// works the ratio out from the whole window on each update. No running sum is carried over, so a
// return that has left the ring has no further effect.
class SterlingRatio final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> returns;

    static std::expected<SterlingRatio, IndicatorError> create(uint64_t n) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("sterling ratio needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        SterlingRatio kind;
        kind.returns = Ring<double>(n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // A non-finite return is dropped before the push, so it takes no place in the window.
        if (!std::isfinite(input.price)) return std::nullopt;
        returns.push_evicting(input.price);
        if (!returns.full()) return std::nullopt;
        const EquityEpisodes episodes = equity_episodes(returns);
        const double mean = episodes.return_sum / static_cast<double>(returns.size());
        // A window without a drawdown episode has no depth to divide by and reads 0.0, however
        // large its mean return.
        if (episodes.count == 0) return 0.0;
        const double mean_depth = episodes.depth_sum / static_cast<double>(episodes.count);
        if (mean_depth <= 0.0) return 0.0;
        // Four returns summing to 0.04 with two episodes of total depth 0.1 give 0.01 / 0.05 =
        // 0.2.
        return only_finite(mean / mean_depth);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(returns.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SterlingRatio)
