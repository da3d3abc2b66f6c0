#include "tarvex/exchanges/book_resync.hpp"

#include <algorithm>

namespace tarvex::exchanges {

void BookResync::subscribed(const model::Symbol& symbol) {
    if (Market* market = find(symbol)) {
        market->generation.reset();
        market->retry_after_ms = 0;  // a new subscription is a new start: no back-off holds it
        return;
    }
    Market market;
    market.symbol = symbol;
    markets_.push_back(std::move(market));
}

bool BookResync::synchronised(const model::Symbol& symbol, uint64_t generation) const {
    for (const Market& market : markets_)
        if (market.symbol == symbol) return market.generation == generation;
    return false;
}

BookResync::Market* BookResync::find(const model::Symbol& symbol) {
    for (Market& market : markets_)
        if (market.symbol == symbol) return &market;
    return nullptr;
}

BookResync::Fit BookResync::fits(const Market& market, uint64_t builds_on, uint64_t final_id) const {
    if (market.last_final) return builds_on == *market.last_final ? Fit::Next : Fit::Gap;
    // A snapshot without an update id (0) says nothing of which deltas it holds.
    if (cover_ == SnapshotCover::None || market.covered == 0) return Fit::Next;
    if (final_id <= market.covered) return Fit::Covered;
    return builds_on <= market.covered ? Fit::Next : Fit::Gap;
}

bool BookResync::may_fetch(const Market& market) const {
    if (fetched_this_poll_) return false;
    if (market.retry_after_ms == 0) return true;
    // A clock set back since the failure does not hold the book back for as long.
    return now_ms_ < market.failed_at_ms || now_ms_ - market.failed_at_ms >= market.retry_after_ms;
}

BookResync::Fit BookResync::resynchronise(Market& market, uint64_t generation,
                                          std::expected<model::OrderBookSnapshot, model::ExchangeError> fetched,
                                          uint64_t builds_on, uint64_t final_id, std::vector<model::Event>& events) {
    std::optional<Fit> fit;
    if (fetched) {
        market.covered = fetched->last_update_id;
        market.last_final.reset();
        fit = fits(market, builds_on, final_id);
    }
    // A failed request, or a snapshot older than the delta in hand (it misses what came between).
    if (!fit || *fit == Fit::Gap) {
        market.failed_at_ms = now_ms_;
        market.retry_after_ms = market.retry_after_ms == 0 ? snapshot_retry_rest_ms
                                                           : std::min(market.retry_after_ms * 2, snapshot_retry_max_ms);
        return Fit::Gap;
    }
    market.generation = generation;
    market.retry_after_ms = 0;
    events.push_back(model::Event{std::move(*fetched)});
    return *fit;
}

}  // namespace tarvex::exchanges
