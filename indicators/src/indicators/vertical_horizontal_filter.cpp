// VerticalHorizontalFilter: the range of the last n prices over the sum of the last n absolute
// price changes; high in a trend, low in a range.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/window_extremes.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class VerticalHorizontalFilter final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<double> previous;
    Ring<double> prices;   // the last n
    Ring<double> changes;  // the last n absolute changes, spanning n + 1 prices
    uint64_t n = 0;
    double change_sum = 0.0;  // differences of prices, never formed anew

    static std::expected<VerticalHorizontalFilter, IndicatorError> create(uint64_t n) {
        auto prices = make_window<double>(n);
        if (!prices) return std::unexpected(prices.error());
        VerticalHorizontalFilter vhf;
        vhf.prices = std::move(*prices);
        vhf.changes = Ring<double>(n);
        vhf.n = n;
        return vhf;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        prices.push_evicting(x);
        if (const auto q = std::exchange(previous, x)) {
            if (changes.full()) change_sum = change_sum - changes.pop();
            const double change = std::fabs(x - *q);
            changes.push(change);
            change_sum = change + change_sum;
        }
        if (!prices.full() || !changes.full()) return std::nullopt;
        if (change_sum == 0.0) return 0.0;
        const auto [hh, ll] = window_extremes(prices);
        return only_finite((hh - ll) / change_sum);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(VerticalHorizontalFilter)
