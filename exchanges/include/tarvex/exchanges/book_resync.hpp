#pragma once
// Keeping a market's book whole when a venue streams only its changes. A delta stream says
// nothing about levels that have not changed since the subscription, and after a reconnection
// nothing about levels removed during the gap. So the first delta of a market after its book
// subscription, and the first after each new stream connection, is preceded by a snapshot fetched
// over REST; deltas the snapshot already covers are dropped. A failed fetch gives an empty
// snapshot: the book then starts afresh from the deltas, and nothing stale survives.
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/model/order_book.hpp"
#include "tarvex/model/symbol.hpp"

namespace tarvex::exchanges {

// Whether a venue's snapshot tells which deltas it already holds.
enum class SnapshotCover : uint8_t {
    UpdateIds,  // its last update id counts like the deltas' final ids: deltas up to it are dropped
    None,       // it carries no such id (a time, say): every delta after it is kept
};

class BookResync {
public:
    explicit BookResync(SnapshotCover cover = SnapshotCover::UpdateIds) : cover_(cover) {}

    // The market's book is subscribed (again): its next delta is preceded by a snapshot.
    void subscribed(const model::Symbol& symbol);

    // Appends `delta` to `events`, preceded by a "book_snapshot" when the market needs one: it
    // was subscribed since, or `generation` (the stream's connection count) moved. `fetch`
    // (the market -> an expected snapshot) is called at most once. A delta whose final update
    // id the market's snapshot covers is dropped (with SnapshotCover::UpdateIds); markets never
    // subscribed pass unchanged.
    template <class Fetch>
    void deliver(model::BookDelta&& delta, uint64_t generation, Fetch&& fetch, std::vector<model::Event>& events) {
        Market* market = find(delta.symbol);
        if (market == nullptr) {
            events.push_back(model::Event{std::move(delta)});
            return;
        }
        if (market->generation != generation) {
            resynchronise(*market, generation, fetch(std::as_const(market->symbol)), delta.timestamp, events);
        }
        if (cover_ == SnapshotCover::UpdateIds && delta.final_update_id <= market->covered) return;
        events.push_back(model::Event{std::move(delta)});
    }

private:
    struct Market {
        model::Symbol symbol;
        std::optional<uint64_t> generation;  // of the stream connection the snapshot belongs to
        uint64_t covered = 0;                // the snapshot's last update id
    };

    Market* find(const model::Symbol& symbol);
    static void resynchronise(Market& market, uint64_t generation,
                              std::expected<model::OrderBookSnapshot, ExchangeError> fetched, int64_t timestamp,
                              std::vector<model::Event>& events);

    SnapshotCover cover_;
    std::vector<Market> markets_;  // an adapter streams few markets: a list is faster than a map
};

}  // namespace tarvex::exchanges
