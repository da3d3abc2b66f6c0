// ProfitFactor: the sum of the gains of the last n candle-to-candle returns of the close over the
// sum of their losses.
#include "kind.hpp"
#include "tarvex/indicators/close_returns.hpp"
#include "tarvex/indicators/win_loss.hpp"

namespace tarvex::indicators {

class ProfitFactor final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    CloseReturnWindow window;

    static std::expected<ProfitFactor, IndicatorError> create(uint64_t n) {
        auto window = CloseReturnWindow::create(n);
        if (!window) return std::unexpected(window.error());
        ProfitFactor kind;
        kind.window = std::move(*window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!window.push(input)) return std::nullopt;
        const WinLoss tally = tally_wins_losses(window.returns);
        return gains_over_losses(tally.win_sum, tally.loss_sum);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(window.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ProfitFactor)
