#include "tarvex/exchanges/book_resync.hpp"

namespace tarvex::exchanges {

void BookResync::subscribed(const model::Symbol& symbol) {
    if (Market* market = find(symbol)) {
        market->generation.reset();
        return;
    }
    markets_.push_back(Market{symbol, std::nullopt, 0});
}

BookResync::Market* BookResync::find(const model::Symbol& symbol) {
    for (Market& market : markets_)
        if (market.symbol == symbol) return &market;
    return nullptr;
}

void BookResync::resynchronise(Market& market, uint64_t generation,
                               std::expected<model::OrderBookSnapshot, ExchangeError> fetched, int64_t timestamp,
                               std::vector<model::Event>& events) {
    model::OrderBookSnapshot snapshot;
    if (fetched) {
        snapshot = std::move(*fetched);
    } else {
        snapshot.symbol = market.symbol;
        snapshot.timestamp = timestamp;
    }
    market.generation = generation;
    market.covered = snapshot.last_update_id;
    events.push_back(model::Event{std::move(snapshot)});
}

}  // namespace tarvex::exchanges
