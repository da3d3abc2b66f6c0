/*
 * Keeps, for each subscribed market, the state that decides whether an order book delta follows on
 * from what is held, repeats it or leaves a gap. A snapshot puts a market in step under one stream
 * generation, and a refused message or a new subscription takes it out again. Fetched snapshots
 * are checked against the delta in hand before they replace the book, and failed fetches back off.
 * Where a snapshot was cut at a fixed depth, deltas are trimmed to the price range it covered.
 */
#include "tarvex/exchanges/book_resync.hpp"

#include <algorithm>

namespace tarvex::exchanges {

void BookResync::subscribed(const model::Symbol& symbol) {
    if (Market* market = find(symbol)) {
        // Without a generation the market counts as out of step, so the older snapshot no longer
        // vouches for its book.
        market->generation.reset();
        market->retry_after_ms = 0;  // a new subscription is a new start: no back-off holds it
        market->retry_step_ms = 0;
        market->due = false;
        market->pacing.reset();
        return;
    }
    Market market;
    market.symbol = symbol;
    markets_.push_back(std::move(market));
}

void BookResync::refused(const RefusedBook& book) {
    if (book.scope == RefusedBook::Scope::None) return;
    for (Market& market : markets_) {
        // Any scope but None and Market falls through to every tracked market.
        if (book.scope == RefusedBook::Scope::Market && market.symbol != book.symbol) continue;
        market.generation.reset();
        market.pacing.fault(now_ms_);
        market.due = true;
    }
}

void BookResync::forget(const model::Symbol& symbol) {
    std::erase_if(markets_, [&](const Market& market) { return market.symbol == symbol; });
}

void BookResync::stream_snapshot(model::OrderBookSnapshot&& snapshot, uint64_t generation,
                                 std::vector<model::Event>& events) {
    // A market that is not tracked has no state to update, so its snapshot goes straight to the
    // events.
    Market* market = find(snapshot.symbol);
    if (market == nullptr) {
        events.push_back(model::Event{std::move(snapshot)});
        return;
    }
    hold(*market, generation, std::move(snapshot), events);
}

bool BookResync::synchronised(const model::Symbol& symbol, uint64_t generation) const {
    for (const Market& market : markets_)
        if (market.symbol == symbol) return market.generation == generation;
    return false;
}

// The pointer leads into markets_, so adding or erasing a market invalidates it.
BookResync::Market* BookResync::find(const model::Symbol& symbol) {
    for (Market& market : markets_)
        if (market.symbol == symbol) return &market;
    return nullptr;
}

// Once a delta has been applied the chain is strict: with last_final 100, a delta building on 100
// is Next and one building on 102 is a Gap. Right after a snapshot an overlap is allowed: with
// covered 100, a delta from 95 to 100 is Covered, 98 to 103 is Next, and one building on 101 is a
// Gap.
BookResync::Fit BookResync::fits(const Market& market, uint64_t builds_on, uint64_t final_id) const {
    if (market.last_final) {
        // The same update again (a venue may resend one) is held already: no gap, nothing to apply.
        if (final_id == *market.last_final && builds_on < final_id) return Fit::Covered;
        return builds_on == *market.last_final ? Fit::Next : Fit::Gap;
    }
    // A snapshot without an update id (0) says nothing of which deltas it holds.
    if (cover_ == SnapshotCover::None || market.covered == 0) return Fit::Next;
    if (final_id <= market.covered) return Fit::Covered;
    return builds_on <= market.covered ? Fit::Next : Fit::Gap;
}

bool BookResync::may_fetch(const Market& market) const {
    // One fetch per poll at most, across all markets, since each can hold the poll up.
    if (fetched_this_poll_ || !market.pacing.may_resync(now_ms_)) return false;
    if (market.retry_after_ms == 0) return true;
    // A clock set back since the failure does not hold the book back for as long.
    return now_ms_ < market.failed_at_ms || now_ms_ - market.failed_at_ms >= market.retry_after_ms;
}

// Returns how the delta in hand relates to the new snapshot, so that one already Covered is not
// applied again; nullopt means the attempt failed and the held book was left as it was.
std::optional<BookResync::Fit> BookResync::resynchronise(
    Market& market, uint64_t generation, std::expected<model::OrderBookSnapshot, model::ExchangeError> fetched,
    uint64_t builds_on, uint64_t final_id, std::vector<model::Event>& events) {
    std::optional<Fit> fit;
    if (fetched) {
        // A blank market judges the delta against the new snapshot alone; the old last_final would
        // otherwise decide.
        Market fresh;
        fresh.covered = fetched->last_update_id;
        fit = fits(fresh, builds_on, final_id);
    }
    // A failed request, or a snapshot older than the delta in hand (it misses what came between).
    if (!fit || *fit == Fit::Gap) {
        failed(market);
        return std::nullopt;
    }
    hold(market, generation, std::move(*fetched), events);
    return *fit;
}

void BookResync::failed(Market& market) {
    // Counted from the end of the attempt, and at least a few times as long as it held the poll,
    // so that attempts that wait out their deadline cannot follow each other closely.
    const uint64_t ended = clock_();
    // A clock set back during the attempt counts as no time held instead of wrapping around.
    const uint64_t held = ended > now_ms_ ? ended - now_ms_ : 0;
    market.failed_at_ms = ended;
    // The step starts at the rest time and doubles with each further failure up to the maximum;
    // hold and a new subscription set it back to 0.
    market.retry_step_ms =
        market.retry_step_ms == 0 ? snapshot_retry_rest_ms : std::min(market.retry_step_ms * 2, snapshot_retry_max_ms);
    market.retry_after_ms = std::min(std::max(market.retry_step_ms, held * snapshot_retry_per_held), snapshot_retry_max_ms);
    market.due = true;
}

void BookResync::hold(Market& market, uint64_t generation, model::OrderBookSnapshot&& snapshot,
                      std::vector<model::Event>& events) {
    market.covered = snapshot.last_update_id;
    // The next delta is to be measured against the snapshot's id, where an overlap is allowed, not
    // against the old chain.
    market.last_final.reset();
    market.generation = generation;
    market.retry_after_ms = 0;
    market.retry_step_ms = 0;
    market.due = false;
    // Must come before the snapshot is moved into the event.
    hold_range(market, snapshot);
    events.push_back(model::Event{std::move(snapshot)});
}

// A side with as many levels as the requested depth may have been cut off there, so its worst
// price marks the end of what is known. With depth 3, bids at 100, 99 and 98 give a worst of 98; a
// side of two levels is complete and gets no limit.
void BookResync::hold_range(Market& market, const model::OrderBookSnapshot& snapshot) const {
    const auto hold = [&](HeldSide& side, const std::vector<model::BookLevel>& levels, bool bids) {
        side.worst.reset();
        side.prices.clear();
        if (snapshot_depth_ == 0 || levels.size() < snapshot_depth_) return;  // the whole side
        for (const model::BookLevel& level : levels)
            if (!level.quantity.is_zero()) side.prices.push_back(level.price);
        // Sorted and without duplicates, as the binary search in keep_to_range and the count of
        // levels need.
        std::ranges::sort(side.prices);
        side.prices.erase(std::unique(side.prices.begin(), side.prices.end()), side.prices.end());
        if (side.prices.empty()) return;
        side.worst = bids ? side.prices.front() : side.prices.back();
    };
    hold(market.bids, snapshot.bids, true);
    hold(market.asks, snapshot.asks, false);
    market.thin = false;
}

// Levels beyond the worst price are dropped, because their neighbours were never seen: with a
// worst bid of 98, a change at 97 goes. The limit itself stays put until the next snapshot, even
// when the level at 98 is removed.
void BookResync::keep_to_range(Market& market, model::BookDelta& delta) const {
    const auto keep = [](HeldSide& side, std::vector<model::BookLevel>& levels, bool bids) {
        if (!side.worst) return;
        std::erase_if(levels, [&](const model::BookLevel& level) {
            return bids ? level.price < *side.worst : level.price > *side.worst;
        });
        for (const model::BookLevel& level : levels) {
            // The position found serves both erasing and inserting, which keeps the prices sorted.
            const auto at = std::ranges::lower_bound(side.prices, level.price);
            const bool held = at != side.prices.end() && *at == level.price;
            if (level.quantity.is_zero()) {
                if (held) side.prices.erase(at);
            } else if (!held) {
                side.prices.insert(at, level.price);
            }
        }
    };
    keep(market.bids, delta.bids, true);
    keep(market.asks, delta.asks, false);
    const size_t wanted = std::min(shown_book_levels, snapshot_depth_);
    // A complete side has no worst price and is never thin, however few levels it has.
    const auto too_thin = [&](const HeldSide& side) { return side.worst && side.prices.size() < wanted; };
    market.thin = too_thin(market.bids) || too_thin(market.asks);
}

}  // namespace tarvex::exchanges
