// BipowerVariation: pi/2 times the sum of the absolute products of adjacent log returns over the
// last n returns.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/log_return_source.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// Turns prices into log returns through source, keeps the newest n in a ring and carries the sum
// of adjacent products forward instead of recomputing it. Each update adds the pair formed by the
// entering return and subtracts the pair lost with the leaving one; rebuild() regularly sums
// afresh so that rounding errors do not pile up.
class BipowerVariation final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    static constexpr double HALF_PI = 1.5707963267948966;
    LogReturnSource source;
    Ring<double> returns;  // n, and n + 1 for a moment while a return enters
    double sum = 0.0;      // of |x_i * x_(i+1)| over the adjacent pairs held
    uint64_t products_since_rebuild = 0;
    uint64_t n = 0;

    static std::expected<BipowerVariation, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        if (n == 1) return std::unexpected(IndicatorError::invalid_period("bipower variation period must be >= 2"));
        BipowerVariation bv;
        // One slot more than n, because update() pushes the new return before it pops the oldest.
        bv.returns = Ring<double>(n + 1);
        bv.n = n;
        return bv;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto r = source.next(input.price);
        if (!r) return std::nullopt;
        // The first return has no neighbour and so adds no product.
        if (!returns.empty()) {
            sum += std::fabs(*r * returns.back());
            ++products_since_rebuild;
        }
        returns.push(*r);
        if (returns.size() > n) {
            const double oldest = returns.pop();
            // After the pop, front() is the old neighbour of the removed return. With n = 3 and
            // returns 0.01, -0.02, 0.03 the sum is 0.0008; a new 0.01 adds 0.0003 and the leaving
            // pair takes 0.0002, giving 0.0009.
            sum -= std::fabs(oldest * returns.front());
            if (products_since_rebuild >= n) rebuild();
        }
        if (returns.size() < n) return std::nullopt;
        // Subtraction can leave a tiny negative remainder, which is read as 0.
        return only_finite((sum < 0.0 ? 0.0 : sum) * HALF_PI);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

private:
    void rebuild() {
        double fresh = -0.0;
        for (size_t i = 0; i + 1 < returns.size(); ++i) fresh += std::fabs(returns[i] * returns[i + 1]);
        sum = fresh;
        products_since_rebuild = 0;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(BipowerVariation)
