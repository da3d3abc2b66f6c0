// GainLossRatio: the average gain of the last n candle-to-candle returns of the close over their
// average loss.
#include "kind.hpp"
#include "tarvex/indicators/close_returns.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/win_loss.hpp"

namespace tarvex::indicators {

class GainLossRatio final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    CloseReturnWindow window;

    static std::expected<GainLossRatio, IndicatorError> create(uint64_t n) {
        auto window = CloseReturnWindow::create(n);
        if (!window) return std::unexpected(window.error());
        GainLossRatio kind;
        kind.window = std::move(*window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!window.push(input)) return std::nullopt;
        const auto [wins, losses, win_sum, loss_sum] = tally_wins_losses(window.returns);
        // A flat window reads 1; wins without any loss have no ratio.
        if (losses == 0) return wins == 0 ? std::optional<double>(1.0) : std::nullopt;
        const double average_win = wins == 0 ? 0.0 : win_sum / static_cast<double>(wins);
        return only_finite(average_win / (loss_sum / static_cast<double>(losses)));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(window.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(GainLossRatio)
