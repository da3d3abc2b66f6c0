// MidPoint: the midpoint of the highest and the lowest of the last n prices.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/window_extremes.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

// Holds the last n finite prices in arrival order and, once there are n, scans them for the
// highest and lowest and answers the value halfway between. The extremes are searched for afresh
// on each update, so nothing about them has to be corrected when a price leaves.
class MidPoint final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> prices;  // the last n
    uint64_t n = 0;

    static std::expected<MidPoint, IndicatorError> create(uint64_t n) {
        // Building the window also checks n, so a bad period returns here before any MidPoint
        // exists.
        auto prices = make_window<double>(n);
        if (!prices) return std::unexpected(prices.error());
        MidPoint m;
        m.prices = std::move(*prices);
        m.n = n;
        return m;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        prices.push_evicting(input.price);
        if (!prices.full()) return std::nullopt;
        // Prices 3, 9, 5 give 9 and 3, so the answer is 6; the 5 has no effect.
        const auto [highest, lowest] = window_extremes(prices);
        return only_finite(midpoint(highest, lowest));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MidPoint)
