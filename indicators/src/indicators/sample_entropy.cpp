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
        const auto [a, b] = count_matches(scratch, m, r);
        if (b == 0) return 0.0;
        if (a == 0) return only_finite(std::log(static_cast<double>(b)));
        return only_finite(-std::log(static_cast<double>(a) / static_cast<double>(b)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

    struct Matches {
        uint64_t longer;  // A: pairs that still match at length m + 1
        uint64_t pairs;   // B: pairs of templates of length m that match
    };

    // Counts the template pairs that match within r. Template starts run from 0 to n - m - 1, so
    // that every template has a value at m. The pairs with starts i and i + d lie on one diagonal:
    // walking it from its end, `run` is the number of consecutive close values from i on, so a
    // pair matches at length m when run >= m and at m + 1 when run > m. Each difference is formed
    // once, and the walk has no branch that depends on the data.
    static Matches count_matches(const std::vector<double>& values, uint64_t m, double r) {
        const size_t n = values.size();
        const size_t last = n - m - 1;
        const double* y = values.data();
        Matches out{0, 0};
        for (size_t d = 1; d <= last; ++d) {
            uint64_t run = 0;
            for (size_t t = n - d; t-- > last - d + 1;) run = (run + 1) * (std::fabs(y[t] - y[t + d]) <= r);
            for (size_t i = last - d + 1; i-- > 0;) {
                run = (run + 1) * (std::fabs(y[i] - y[i + d]) <= r);
                out.pairs += run >= m;
                out.longer += run > m;
            }
        }
        return out;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SampleEntropy)
