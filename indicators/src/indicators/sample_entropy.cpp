// SampleEntropy: the sample entropy of the last n prices, -ln(A / B), where B counts the pairs of
// templates of length m that match within r and A those that still match at length m + 1; r is
// a multiple of the window's population deviation.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/value_window.hpp"

#include <vector>

namespace tarvex::indicators {

class SampleEntropy final : public Indicator {
public:
    using Params = ParamList<Whole, Whole, Real>;  // period, template length m, tolerance factor
    // Every update compares all pairs of templates, so the work grows with the square of the
    // period; this bound keeps one update to milliseconds on the thread that drives the terminal.
    static constexpr uint64_t MAX_WINDOW = 2'000;

    ValueWindow window;
    std::vector<double> scratch;  // the window oldest first; room for n kept between updates
    uint64_t m = 0;
    double r_factor = 0.0;

    static std::expected<SampleEntropy, IndicatorError> create(uint64_t n, uint64_t m, double r_factor) {
        if (n == 0 || m == 0) return std::unexpected(IndicatorError::zero_period());
        if (n < 2 || n - 2 < m) return std::unexpected(IndicatorError::invalid_period("sample entropy needs period >= m + 2"));
        if (!(std::isfinite(r_factor) && r_factor > 0.0))
            return std::unexpected(IndicatorError::invalid_parameter("sample entropy r_factor must be finite and positive"));
        if (n > MAX_WINDOW) return std::unexpected(IndicatorError::invalid_period("sample entropy needs period <= 2000"));
        SampleEntropy kind;
        kind.window = ValueWindow(n);
        kind.scratch.reserve(n);
        kind.m = m;
        kind.r_factor = r_factor;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        if (!window.push(input.price)) return std::nullopt;
        scratch.clear();
        window.values().for_each([this](double v) { scratch.push_back(v); });
        const double n = static_cast<double>(scratch.size());
        const double mean = window.mean();
        double squares = -0.0;
        for (const double y : scratch) squares += (y - mean) * (y - mean);
        const double var = squares / n;
        if (!(var > 0.0)) return 0.0;
        const double r = std::sqrt(var) * r_factor;
        // Template starts run from 0 to n - m - 1, so that every template has a value at m.
        const size_t last = scratch.size() - m - 1;
        const double* y = scratch.data();
        uint64_t b = 0;
        uint64_t a = 0;
        for (size_t i = 0; i < last; ++i) {
            for (size_t j = i + 1; j <= last; ++j) {
                size_t k = 0;
                while (k < m && std::fabs(y[i + k] - y[j + k]) <= r) ++k;
                if (k < m) continue;
                ++b;
                a += std::fabs(y[i + m] - y[j + m]) <= r;
            }
        }
        if (b == 0) return 0.0;
        if (a == 0) return only_finite(std::log(static_cast<double>(b)));
        return only_finite(-std::log(static_cast<double>(a) / static_cast<double>(b)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SampleEntropy)
