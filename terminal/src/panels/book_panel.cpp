// The order book: the best levels of each side and the spread of the whole book.
#include "panels/panels.hpp"
#include "state/decimal_arith.hpp"

namespace tarvex::terminal {
namespace {

template <class Iterator>
void take_levels(Iterator it, Iterator end, size_t depth, std::vector<PriceLevelRow>& rows) {
    for (; it != end && rows.size() < depth; ++it) rows.push_back({it->first.to_double(), it->second.to_double()});
}

}  // namespace

void BookPanel::render(PanelFrame& out, const Terminal& terminal, uint32_t source, const model::Symbol& symbol) const {
    BookFrame book;
    book.symbol = symbol_text(symbol);
    if (const SymbolState* state = focused_state(terminal, source, symbol)) {
        book.bids.reserve(std::min(depth_, state->bids.size()));
        take_levels(state->bids.rbegin(), state->bids.rend(), depth_, book.bids);
        book.asks.reserve(std::min(depth_, state->asks.size()));
        take_levels(state->asks.begin(), state->asks.end(), depth_, book.asks);
        if (!state->bids.empty() && !state->asks.empty()) {
            const Decimal& best_bid = state->bids.rbegin()->first;
            const Decimal& best_ask = state->asks.begin()->first;
            // Exact in the decimal type; only near its range limit is the difference taken in
            // floating point instead.
            if (const auto spread = model::checked_sub(best_ask, best_bid)) book.spread = spread->to_double();
            else book.spread = best_ask.to_double() - best_bid.to_double();
        }
    }
    out.value = std::move(book);
}

}  // namespace tarvex::terminal
