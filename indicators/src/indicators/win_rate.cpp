// WinRate: the fraction of the last n per-step returns that are gains.
#include "kind.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class WinRate final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    Ring<double> returns;
    uint64_t wins = 0;  // returns above 0 in the window; a zero return is no win

    static std::expected<WinRate, IndicatorError> create(uint64_t n) {
        auto window = make_window<double>(n);
        if (!window) return std::unexpected(window.error());
        WinRate kind;
        kind.returns = std::move(*window);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        const double r = input.price;
        if (!std::isfinite(r)) return std::nullopt;
        if (returns.full()) wins -= returns.pop() > 0.0;
        returns.push(r);
        wins += r > 0.0;
        if (!returns.full()) return std::nullopt;
        return static_cast<double>(wins) / static_cast<double>(returns.capacity());
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(returns.capacity()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(WinRate)
