// ValueAtRisk: the loss that the last n per-step returns exceed with the probability 1 -
// confidence, read from their interpolated quantile; never below 0.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/sorted_window.hpp"

#include <algorithm>

namespace tarvex::indicators {

class ValueAtRisk final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, confidence
    SortedWindow window;
    double confidence = 0.0;

    static std::expected<ValueAtRisk, IndicatorError> create(uint64_t n, double confidence) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("value-at-risk needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        if (!(confidence > 0.0 && confidence < 1.0))
            return std::unexpected(IndicatorError::invalid_period("confidence must lie strictly between 0 and 1"));
        ValueAtRisk kind;
        kind.window = SortedWindow(n);
        kind.confidence = confidence;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push(input.price);
        if (!window.is_full()) return std::nullopt;
        const auto s = window.sorted();
        const double h = (1.0 - confidence) * static_cast<double>(s.size() - 1);
        const size_t lo = std::min(saturating_index(std::floor(h)), s.size() - 1);
        const size_t hi = std::min(saturating_index(std::ceil(h)), s.size() - 1);
        // A whole h reads the rank itself, with no interpolation term that could overflow.
        const double q = lo == hi ? s[lo] : s[lo] + (h - static_cast<double>(lo)) * (s[hi] - s[lo]);
        // Losses are reported as positive numbers, never below 0 and never as -0.0.
        const double loss = -q;
        return only_finite(loss > 0.0 ? loss : 0.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ValueAtRisk)
