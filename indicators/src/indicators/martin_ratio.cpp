// MartinRatio: the mean of the last n per-step returns over the ulcer index of the equity curve
// they compound, the root mean square of its percentage falls below its peak.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// Keeps the last n returns and replays them from oldest to newest at each step, compounding a
// fresh equity curve that starts at 1. The replay costs n steps per update, but peaks from returns
// that have left the window have no influence.
class MartinRatio final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> returns;

    static std::expected<MartinRatio, IndicatorError> create(uint64_t n) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("martin ratio needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        MartinRatio kind;
        kind.returns = Ring<double>(n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        returns.push_evicting(input.price);
        if (!returns.full()) return std::nullopt;
        const double n = static_cast<double>(returns.size());
        double equity = 1.0;
        // The starting equity counts as a peak, so a loss in the very first return is already a
        // fall.
        double peak = 1.0;
        double return_sum = -0.0;
        double squares = -0.0;
        returns.for_each([&](double r) {
            return_sum += r;
            equity = equity * (r + 1.0);
            peak = equity > peak ? equity : peak;
            // Returns 0.1 and -0.2 take equity to 1.1 and then 0.88, a fall of 20 % from the peak
            // of 1.1. The squares sum to 400, the ulcer index is sqrt(200), about 14.14, and the
            // result is -0.05 / 14.14, about -0.0035.
            const double d = ((peak - equity) * 100.0) / peak;
            squares += d * d;
        });
        const double ulcer = squares / n;
        // A curve that never falls has nothing to divide by and gives 0.0, however high its mean
        // return.
        if (ulcer <= 0.0) return 0.0;
        return only_finite((return_sum / n) / std::sqrt(ulcer));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(returns.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MartinRatio)
