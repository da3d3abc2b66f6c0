// JarqueBera: the Jarque-Bera statistic of the last n prices, from their population skewness and
// excess kurtosis, formed anew over the window on every value.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/value_window.hpp"

namespace tarvex::indicators {

// Measures how far the window's prices depart from a normal shape, reading 0 when skewness and
// excess kurtosis are both 0. Finite prices go into the window, and once it yields values each
// update takes its mean, then sums the powers of the deviations in one pass.
class JarqueBera final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    ValueWindow window;

    static std::expected<JarqueBera, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        if (n < 4) return std::unexpected(IndicatorError::invalid_period("Jarque-Bera needs period >= 4"));
        JarqueBera kind;
        kind.window = ValueWindow(n);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        if (!window.push(input.price)) return std::nullopt;
        const double n = static_cast<double>(window.size());
        const double mean = window.mean();
        // Negative zero is the neutral start of a sum, as adding it changes no term, not even the
        // sign of a zero.
        double squares = -0.0;
        double cubes = -0.0;
        double fourths = -0.0;
        window.values().for_each([&](double v) {
            const double d = v - mean;
            squares += d * d;
            cubes += d * (d * d);
            fourths += (d * d) * (d * d);
        });
        const double m2 = squares / n;
        // Without spread both ratios below would be 0 / 0, so equal prices read 0.
        if (m2 == 0.0) return 0.0;
        const double s = (cubes / n) / (m2 * std::sqrt(m2));
        const double k = (fourths / n) / (m2 * m2) - 3.0;
        // Prices 1, 2, 3, 4 give m2 = 1.25, s = 0 and k = 2.5625 / 1.5625 - 3 = -1.36, so the
        // result is 4 / 6 x 0.4624, about 0.308.
        return only_finite(n / 6.0 * (s * s + k * k * 0.25));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(JarqueBera)
