// ConditionalValueAtRisk: the mean loss of the worst (1 - confidence) share of the last n
// per-step returns, at least the worst one; never below 0.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/sorted_window.hpp"

#include <algorithm>

namespace tarvex::indicators {

// Finite returns enter a window that also keeps them sorted, and once it is full the lowest few
// are averaged and the sign turned, so a loss is reported as a positive number. A return that is
// not finite is skipped and leaves the window as it was.
class ConditionalValueAtRisk final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, confidence
    SortedWindow window;
    double confidence = 0.0;

    static std::expected<ConditionalValueAtRisk, IndicatorError> create(uint64_t n, double confidence) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("conditional value-at-risk needs period >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        // The negated form also refuses a NaN confidence, which fails both comparisons.
        if (!(confidence > 0.0 && confidence < 1.0))
            return std::unexpected(IndicatorError::invalid_period("confidence must lie strictly between 0 and 1"));
        ConditionalValueAtRisk kind;
        kind.window = SortedWindow(n);
        kind.confidence = confidence;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        window.push(input.price);
        if (!window.is_full()) return std::nullopt;
        const auto s = window.sorted();
        // The count is rounded down, then held between 1 and the window size. At confidence 0.95,
        // 100 returns give 5; 10 returns give 0.5, rounded down to 0 and raised to 1, which also
        // keeps the division below from being by zero.
        const size_t worst = std::clamp<size_t>(
            saturating_index(std::floor((1.0 - confidence) * static_cast<double>(s.size()))), 1, s.size());
        // The values ascend, so the worst returns stand at the front.
        const double tail = sum_from_negative_zero(s.first(worst));
        const double mean_loss = -tail / static_cast<double>(worst);
        // Worst returns of -0.04 and -0.02 give 0.03. If even the tail is a gain on average, the
        // result is 0.
        return only_finite(mean_loss > 0.0 ? mean_loss : 0.0);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ConditionalValueAtRisk)
