// The watchlist: one row per subscription of every source, in subscription order.
#include "panels/panels.hpp"
#include "tarvex/terminal/terminal.hpp"

namespace tarvex::terminal {

// The source and symbol go unnamed because the rows come from the subscriptions, whichever market
// has the focus.
void WatchlistPanel::render(PanelFrame& out, const Terminal& terminal, uint32_t, const model::Symbol&) const {
    WatchlistFrame watchlist;
    watchlist.rows.reserve(terminal.subscriptions.size());
    for (const Subscription& subscription : terminal.subscriptions) {
        WatchlistRow row;
        row.source = subscription.source;
        row.symbol = symbol_text(subscription.symbol);
        // A subscription whose market has no state yet still gets its row, with source and symbol
        // filled in and the numbers left as WatchlistRow sets them.
        if (const SymbolState* state = terminal.find_state(subscription.source, subscription.symbol)) {
            row.last = state->last.to_double();
            row.bid = state->bid.to_double();
            row.ask = state->ask.to_double();
            row.volume = state->volume.to_double();
            // A zero reference price would make the division below meaningless, so the change is
            // then left untouched.
            if (!state->reference_price.is_zero()) {
                const double r = state->reference_price.to_double();
                // The change in percent of the reference: 210 against a reference of 200 gives 10
                // / 200 * 100 = 5.
                row.change = (row.last - r) / r * 100.0;
            }
        }
        watchlist.rows.push_back(std::move(row));
    }
    out.value = std::move(watchlist);
}

}  // namespace tarvex::terminal
