// UltimateOscillator: the buying pressure over the true range in three windows, weighted 4, 2
// and 1 by the position of each period among the parameters (not by its length), 0 to 100.
#include <algorithm>
#include <array>

#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

class UltimateOscillator final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // p1, p2, p3
    struct Pressure {
        double buying = 0.0;
        double true_range = 0.0;
    };
    std::optional<double> previous_close;
    Ring<Pressure> window;  // the last m pairs; room for m + 1, the new pair enters first
    std::array<uint64_t, 3> periods{};
    uint64_t m = 0;  // the longest period
    std::array<double, 3> buying_sums{};
    std::array<double, 3> range_sums{};
    uint64_t count = 0;  // pairs formed so far

    // No upper bound of its own: the reader caps the periods at 1,000,000.
    static std::expected<UltimateOscillator, IndicatorError> create(uint64_t p1, uint64_t p2, uint64_t p3) {
        if (p1 == 0 || p2 == 0 || p3 == 0) return std::unexpected(IndicatorError::zero_period());
        UltimateOscillator uo;
        uo.periods = {p1, p2, p3};
        uo.m = std::max({p1, p2, p3});
        uo.window = Ring<Pressure>(uo.m + 1);
        return uo;
    }

    // The sums are corrected by adding and subtracting and never formed anew.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const auto pc = std::exchange(previous_close, c.close);
        if (!pc) return std::nullopt;
        const double true_low = min_ignoring_nan(c.low, *pc);
        const double true_high = max_ignoring_nan(c.high, *pc);
        const Pressure pair{c.close - true_low, true_high - true_low};
        window.push(pair);
        for (size_t i = 0; i < 3; ++i) {
            buying_sums[i] = pair.buying + buying_sums[i];
            range_sums[i] = pair.true_range + range_sums[i];
            // The pair that has just left the last p_i: the (p_i + 1)-th newest.
            if (window.size() > periods[i]) {
                const Pressure& left = window[window.size() - 1 - periods[i]];
                buying_sums[i] = buying_sums[i] - left.buying;
                range_sums[i] = range_sums[i] - left.true_range;
            }
        }
        if (window.size() > m) window.pop();
        if (++count < m) return std::nullopt;
        const double a = range_sums[0] == 0.0 ? 2.0 : (buying_sums[0] / range_sums[0]) * 4.0;
        const double b = range_sums[1] == 0.0 ? 1.0 : 2.0 * (buying_sums[1] / range_sums[1]);
        const double c3 = range_sums[2] == 0.0 ? 0.5 : buying_sums[2] / range_sums[2];
        return only_finite((((a + b) + c3) * 100.0) / 7.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(m + 1); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(UltimateOscillator)
