// TradeImbalance: bought less sold quantity over the last w trades, as a share of all traded.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/equal_run.hpp"
#include "tarvex/indicators/windows.hpp"

namespace tarvex::indicators {

class TradeImbalance final : public Indicator {
public:
    using Params = ParamList<Whole>;  // window
    PairWindow trades;                // (bought, sold) per trade; the sums are buy_sum and sell_sum
    NonZeroTerms traded;              // trades of non-zero quantity in the window

    static std::expected<TradeImbalance, IndicatorError> create(uint64_t window) {
        auto trades = PairWindow::create(window);
        if (!trades) return std::unexpected(trades.error());
        TradeImbalance kind;
        kind.trades = std::move(*trades);
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.trade) return std::nullopt;
        const double q = input.trade->quantity;
        const std::pair<double, double> split = input.trade->side == Side::Buy ? std::pair(q, 0.0) : std::pair(0.0, q);
        // The new trade enters the sums before the oldest leaves them.
        std::optional<std::pair<double, double>> oldest;
        if (trades.pairs.full()) oldest = trades.pairs.pop();
        trades.pairs.push(split);
        trades.first_sum = trades.first_sum + split.first;
        trades.second_sum = trades.second_sum + split.second;
        traded.enter(q);
        if (oldest) {
            trades.first_sum = trades.first_sum - oldest->first;
            trades.second_sum = trades.second_sum - oldest->second;
            traded.leave(oldest->first + oldest->second);
        }
        if (!trades.pairs.full()) return std::nullopt;
        // A window of zero quantities reads 0.0 however much residue its sums keep.
        if (traded.all_zero()) return 0.0;
        const double total = trades.first_sum + trades.second_sum;
        const double value = total > 0.0 ? (trades.first_sum - trades.second_sum) / total : 0.0;
        return only_finite(value);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(trades.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TradeImbalance)
