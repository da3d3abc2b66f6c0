// Pin: how one-sided the last w trades are, |buys - sells| / w.
#include "kind.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

// Keeps a ring of buy flags together with a running count of the ones in it, so each trade costs
// one removal and one addition instead of a rescan. The count must change with every push and pop,
// or the imbalance drifts from the window.
class Pin final : public Indicator {
public:
    using Params = ParamList<Whole>;  // window
    Ring<uint8_t> buys;               // one flag per trade, 1 for a buy
    uint64_t window = 0;
    uint64_t buy_count = 0;

    static std::expected<Pin, IndicatorError> create(uint64_t window) {
        auto buys = make_window<uint8_t>(window);
        if (!buys) return std::unexpected(buys.error());
        Pin kind;
        kind.buys = std::move(*buys);
        kind.window = window;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.trade) return std::nullopt;
        // The oldest flag leaves both ring and count before the new one enters, which keeps the
        // ring at its window size.
        if (buys.full()) buy_count -= buys.pop();
        const bool buy = input.trade->side == Side::Buy;
        buys.push(buy ? 1 : 0);
        buy_count += buy;
        if (!buys.full()) return std::nullopt;
        const auto w = static_cast<double>(window);
        // Sells are w minus buys, so the difference is 2 * buys - w: 7 buys in 10 trades give |14
        // - 10| / 10 = 0.4.
        return std::fabs(2.0 * static_cast<double>(buy_count) - w) / w;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(window); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Pin)
