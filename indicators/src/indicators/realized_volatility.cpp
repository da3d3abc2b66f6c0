// RealizedVolatility: the square root of the sum of the last n squared log returns.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/log_return_source.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

// Turns prices into log returns and keeps a moving sum of their squares, whose root is the answer.
// The source must run first, since an input that yields no return stops there and leaves the
// window unchanged. No mean is subtracted and nothing is divided by n, so the value grows with the
// window length.
class RealizedVolatility final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    LogReturnSource source;
    WindowSum squares;  // rebuilt every n returns

    static std::expected<RealizedVolatility, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        RealizedVolatility rv;
        rv.squares = WindowSum(n, n);
        return rv;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto r = source.next(input.price);
        if (!r) return std::nullopt;
        squares.push(*r * *r);
        if (!squares.full()) return std::nullopt;
        const double sum = squares.sum();
        // Rounding in a moving sum can leave it a hair below zero, where the root would be NaN,
        // hence the floor. Returns of 0.03 and 0.04 with n = 2 sum to 0.0025 and read 0.05.
        return only_finite(std::sqrt(sum < 0.0 ? 0.0 : sum));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(squares.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(RealizedVolatility)
