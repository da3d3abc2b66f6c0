// ConnorsRsi: the mean of a relative strength of the price, a relative strength of its up/down
// streak and the percent rank of the newest one-step return among the last k.
#include <algorithm>

#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/rsi_kernel.hpp"

namespace tarvex::indicators {

class ConnorsRsi final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Whole>;  // RSI period r, streak period s, rank period k
    RsiState price_rsi;
    RsiState streak_rsi;
    std::optional<double> previous;
    Ring<double> returns;  // the last k
    uint64_t r = 0;
    uint64_t s = 0;
    uint64_t k = 0;
    double streak = 0.0;  // consecutive rises (positive) or falls (negative)

    static std::expected<ConnorsRsi, IndicatorError> create(uint64_t r, uint64_t s, uint64_t k) {
        if (r == 0 || s == 0 || k == 0) return std::unexpected(IndicatorError::zero_period());
        auto price_rsi = RsiState::create(r);
        if (!price_rsi) return std::unexpected(price_rsi.error());
        auto streak_rsi = RsiState::create(s);
        if (!streak_rsi) return std::unexpected(streak_rsi.error());
        ConnorsRsi c;
        c.price_rsi = std::move(*price_rsi);
        c.streak_rsi = std::move(*streak_rsi);
        c.returns = Ring<double>(k);
        c.r = r;
        c.s = s;
        c.k = k;
        return c;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x)) return std::nullopt;
        const auto a = rsi_update(price_rsi, x);
        if (!previous) {
            previous = x;
            return std::nullopt;
        }
        const double p = *previous;
        if (x > p) streak = std::max(streak, 0.0) + 1.0;
        else if (x < p) streak = std::min(streak, 0.0) - 1.0;
        else streak = 0.0;
        const auto b = rsi_update(streak_rsi, streak);
        // A move away from a price of 0 has no return.
        if (p != 0.0) returns.push_evicting((x - p) / p);
        previous = x;
        if (!returns.full()) return std::nullopt;
        const double newest = returns.back();
        uint64_t below = 0;
        returns.for_each([&](double v) { below += v < newest; });
        const double rank = (static_cast<double>(below) * 100.0) / static_cast<double>(k);
        if (!a || !b) return std::nullopt;
        return only_finite(((*a + *b) + rank) / 3.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(std::max({r + 1, s + 2, k + 1})); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ConnorsRsi)
