// KellyCriterion: the Kelly fraction of the last n per-step returns, from their win fraction and
// the ratio of the average win to the average loss.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/win_loss.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

// Turns a full window of returns into a bet fraction, win fraction minus loss fraction over
// payoff. Each input price is itself taken as a return, and the tally is made over the whole
// window on every update, so no running sums are kept.
class KellyCriterion final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> returns;

    static std::expected<KellyCriterion, IndicatorError> create(uint64_t n) {
        auto window = make_window<double>(n);
        if (!window) return std::unexpected(window.error());
        KellyCriterion kind;
        kind.returns = std::move(*window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        returns.push_evicting(input.price);
        if (!returns.full()) return std::nullopt;
        const auto [wins, losses, win_sum, loss_sum] = tally_wins_losses(returns);
        // Divides by the window size, not by wins plus losses, so a return tallied as neither
        // lowers the fraction.
        const double w = static_cast<double>(wins) / static_cast<double>(returns.capacity());
        // Without losses there is no payoff ratio to form. Testing this first makes a window with
        // neither wins nor losses answer 0 and not -1.
        if (losses == 0) return w;
        if (wins == 0) return -1.0;
        const double payoff = (win_sum / static_cast<double>(wins)) / (loss_sum / static_cast<double>(losses));
        // Six wins summing to 0.12 and four losses summing to 0.04 in ten returns give w = 0.6 and
        // payoff 0.02 / 0.01 = 2, so 0.6 - 0.4 / 2 = 0.4.
        return only_finite(w - (1.0 - w) / payoff);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(returns.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(KellyCriterion)
