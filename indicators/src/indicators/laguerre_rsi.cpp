// LaguerreRsi: a relative strength read from the four elements of a Laguerre filter, 0 to 100.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/laguerre_elements.hpp"

namespace tarvex::indicators {

// Smooths the price through four chained filter elements and measures how much of the difference
// between neighbours points upward. The first finite price seeds the elements; later ones step
// them, and the three neighbouring gaps are then tallied as gains or losses. The result is the
// share of gains in the total.
class LaguerreRsi final : public Indicator {
public:
    using Params = ParamList<Real>;  // damping gamma
    double gamma = 0.0;
    double one_minus_gamma = 0.0;
    LaguerreElements elements;
    bool seeded = false;

    static std::expected<LaguerreRsi, IndicatorError> create(double gamma) {
        if (!(std::isfinite(gamma) && gamma >= 0.0 && gamma <= 1.0))
            return std::unexpected(IndicatorError::invalid_period("LaguerreRSI gamma must be a finite value in [0, 1]"));
        LaguerreRsi lr;
        lr.gamma = gamma;
        lr.one_minus_gamma = 1.0 - gamma;
        return lr;
    }

    // The first price and any price that leaves no difference between the elements read 50.
    std::optional<double> update(const IndicatorInput& input) override {
        const double p = input.price;
        // Returning before the seeding step keeps a non-finite price from filling the elements.
        if (!std::isfinite(p)) return std::nullopt;
        double value = 50.0;
        if (!seeded) {
            elements.fill(p);
            seeded = true;
        } else {
            elements.step(one_minus_gamma, gamma, p);
            double cu = 0.0;
            double cd = 0.0;
            // An earlier element above the later one counts as a gain, the reverse as a loss.
            // Elements 4, 3, 1, 2 give cu = 1 + 2 = 3 and cd = 1, so the value is 300 / 4 = 75.
            const auto tally = [&](double a, double b) {
                if (a < b) cd = cd + (b - a);
                else cu = cu + (a - b);
            };
            tally(elements.l0, elements.l1);
            tally(elements.l1, elements.l2);
            tally(elements.l2, elements.l3);
            // A zero total would divide by zero, and a NaN total fails the test as well; both
            // leave the value at 50.
            if (cu + cd > 0.0) {
                value = (cu * 100.0) / (cd + cu);
                if (value < 0.0) value = 0.0;
                if (value > 100.0) value = 100.0;
            }
        }
        return only_finite(value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(LaguerreRsi)
