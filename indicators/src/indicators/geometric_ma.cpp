// GeometricMa: the geometric mean of the last n positive prices, exp of the mean logarithm.
#include "kind.hpp"
#include "tarvex/indicators/arithmetic.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/ring.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class GeometricMa final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period n
    Ring<double> logs;  // ln of the last n accepted prices
    uint64_t n = 0;
    double log_sum = 0.0;
    uint64_t pushes = 0;  // logarithms added since log_sum was last formed anew

    static std::expected<GeometricMa, IndicatorError> create(uint64_t n) {
        auto logs = make_window<double>(n);
        if (!logs) return std::unexpected(logs.error());
        GeometricMa gma;
        gma.logs = std::move(*logs);
        gma.n = n;
        return gma;
    }

    // A price that is not finite or not above 0 (either zero included) changes nothing. The sum
    // is formed anew every n pushes, which bounds its drift.
    std::optional<double> update(const IndicatorInput& input) override {
        const double x = input.price;
        if (!std::isfinite(x) || !(x > 0.0)) return std::nullopt;
        if (logs.full()) log_sum = log_sum - logs.pop();
        const double ln = std::log(x);
        logs.push(ln);
        log_sum = log_sum + ln;
        if (++pushes == n) {
            log_sum = sum_from_negative_zero(logs);
            pushes = 0;
        }
        if (!logs.full()) return std::nullopt;
        return only_finite(std::exp(log_sum / static_cast<double>(n)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(GeometricMa)
