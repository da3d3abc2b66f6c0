// Expectancy: the mean of the last n per-step returns in units of their average loss.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/mean_window.hpp"

namespace tarvex::indicators {

class Expectancy final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    MeanWindow returns;     // the return sum, never re-summed
    double loss_sum = 0.0;  // the sum of -r over r < 0, never re-summed
    uint64_t loss_count = 0;

    static std::expected<Expectancy, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        Expectancy kind;
        kind.returns = MeanWindow(n, WindowSum::NEVER);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double r = input.price;
        if (!std::isfinite(r)) return std::nullopt;
        if (returns.full()) {
            const double oldest = returns.terms().front();
            if (oldest < 0.0) {
                loss_sum = loss_sum - -oldest;
                --loss_count;
            }
        }
        returns.push(r);
        if (r < 0.0) {
            loss_sum = loss_sum + -r;
            ++loss_count;
        }
        if (!returns.full()) return std::nullopt;
        if (loss_count == 0) return 0.0;
        // A window of one loss repeated reads its average loss as that loss.
        const double average_loss =
            returns.flat() ? -returns.flat_value() : loss_sum / static_cast<double>(loss_count);
        return only_finite(returns.mean() / average_loss);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(returns.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Expectancy)
