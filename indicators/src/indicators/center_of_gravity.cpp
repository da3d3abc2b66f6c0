// CenterOfGravity: Ehlers' centre of gravity, (n + 1) / 2 minus the price-weighted position of
// the window counted from the newest price.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class CenterOfGravity final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    static constexpr double EPSILON = 2.220446049250313e-16;
    Ring<double> window;  // the last n prices, oldest first
    uint64_t n = 0;

    static std::expected<CenterOfGravity, IndicatorError> create(uint64_t n) {
        auto window = make_window<double>(n);
        if (!window) return std::unexpected(window.error());
        CenterOfGravity cog;
        cog.window = std::move(*window);
        cog.n = n;
        return cog;
    }

    // A window that sums to (about) 0 has no balance point; it reads 0.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push_evicting(input.price);
        if (!window.full()) return std::nullopt;
        double num = 0.0;
        double den = 0.0;
        for (uint64_t position = 0; position < n; ++position) {
            const double p = window[n - 1 - position];
            num = num + static_cast<double>(position + 1) * p;
            den = den + p;
        }
        if (std::fabs(den) <= EPSILON) return 0.0;
        return only_finite((static_cast<double>(n) + 1.0) * 0.5 - num / den);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(CenterOfGravity)
