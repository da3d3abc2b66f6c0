// ProfitFactor: the sum of the gains of the last n candle-to-candle returns of the close over the
// sum of their losses.
#include "kind.hpp"
#include "tarvex/indicators/close_returns.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/win_loss.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class ProfitFactor final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    CloseReturnSource source;
    Ring<double> returns;

    static std::expected<ProfitFactor, IndicatorError> create(uint64_t n) {
        auto window = make_window<double>(n);
        if (!window) return std::unexpected(window.error());
        ProfitFactor kind;
        kind.returns = std::move(*window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto r = source.next(input);
        if (!r) return std::nullopt;
        returns.push_evicting(*r);
        if (!returns.full()) return std::nullopt;
        const WinLoss tally = tally_wins_losses(returns);
        const double gains = tally.win_sum;
        const double losses = tally.loss_sum;
        // A flat window reads 1; gains without any loss have no ratio.
        if (losses == 0.0) return gains == 0.0 ? std::optional<double>(1.0) : std::nullopt;
        return only_finite(gains / losses);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(returns.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ProfitFactor)
