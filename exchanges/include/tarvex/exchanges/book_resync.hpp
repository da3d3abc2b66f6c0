#pragma once
// Keeping a market's book whole when a venue streams only its changes. A delta stream says
// nothing about levels that have not changed since the subscription, and after a reconnection
// or a lost message nothing about the levels changed in the gap. So the first delta of a market
// after its book subscription, after each new stream connection and after each break in the
// deltas' update ids is preceded by a snapshot fetched over REST; deltas the snapshot already
// covers are dropped.
//
// The snapshot is fetched inside a poll, on the host thread, so it gets one attempt with a short
// deadline, and one poll fetches at most one. A market whose snapshot could not be had (the
// request failed, or the snapshot is older than the deltas already received) stays not
// synchronised: its deltas are dropped, since they would change a book that is no longer the
// venue's, and the snapshot is asked again on a later poll after a back-off that doubles with
// each failure, counted from the end of the failed attempt and never shorter than three times
// the attempt held the poll: a venue that never answers holds the host a quarter of its time at
// most. The snapshot that finally comes holds every change dropped meanwhile.
//
// A snapshot of limited depth holds only the price range it covers, while the deltas may change
// the book at any depth: a level beyond the snapshot's worst one on its side is not known to be
// the next one the venue holds. So a book built from a side cut at that depth keeps to the range:
// a delta's levels beyond it are not shown. When removals leave a side with fewer levels than a
// book shows, a fresh snapshot is asked, within the same one-per-poll and back-off rules; the
// deltas within the range go on meanwhile.
//
// A book message the adapter refused is a message the book missed, as a break in the ids is: the
// market is not synchronised from then on, and its next delta asks a fresh snapshot. Both are
// faults, whose repairs the market's `ResyncPacing` spaces out while they go on.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/exchanges/resync_pacing.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/duration.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/model/order_book.hpp"
#include "tarvex/model/symbol.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges {

// Whether a venue's snapshot tells which deltas it already holds.
enum class SnapshotCover : uint8_t {
    UpdateIds,  // its last update id counts like the deltas' final ids: deltas up to it are dropped
    None,       // it carries no such id (a time, say): every delta after it is kept
};

// The most one snapshot fetched inside a poll may hold the host thread.
inline constexpr model::Duration poll_snapshot_deadline = model::Duration::from_secs(3);
// The wait before a failed snapshot is asked again, doubled after each further failure up to
// the most, as the live source paces its reconnections; and how many times the failed attempt
// held the poll the wait lasts at least.
inline constexpr uint64_t snapshot_retry_rest_ms = 250;
inline constexpr uint64_t snapshot_retry_max_ms = 30'000;
inline constexpr uint64_t snapshot_retry_per_held = 3;
// The levels a side must hold to fill a book as the terminal shows it (its book panel's rows).
inline constexpr size_t shown_book_levels = 12;

// Makes `request` a snapshot request fit for a poll: one attempt (no resend, no wait for a rate
// limit) within `poll_snapshot_deadline`.
inline void prepare_poll_snapshot(net::HttpRequest& request) {
    request.deadline = poll_snapshot_deadline;
    request.resend = false;
}

class BookResync {
public:
    // The adapter's wall clock, in milliseconds.
    using Clock = std::function<uint64_t()>;

    // `snapshot_depth`: the most levels a side of the venue's snapshot holds; 0 when it holds the
    // whole book.
    explicit BookResync(Clock clock, SnapshotCover cover = SnapshotCover::UpdateIds, size_t snapshot_depth = 0)
        : clock_(std::move(clock)), cover_(cover), snapshot_depth_(snapshot_depth) {}

    // The market's book is subscribed (again): its next delta is preceded by a snapshot, at once.
    void subscribed(const model::Symbol& symbol);

    // The reader refused a book message of the market (of every market, for RefusedBook::every()):
    // the book missed it. Deltas are dropped until a fresh snapshot, which the market's next delta
    // asks as its pacing allows. Markets never subscribed are left alone.
    void refused(const RefusedBook& book);

    // The market is no longer streamed: nothing more is fetched for it, and its deltas pass.
    void forget(const model::Symbol& symbol);

    // A poll begins: one more snapshot may be fetched.
    void begin_poll() {
        now_ms_ = clock_();
        fetched_this_poll_ = false;
    }

    // Appends `delta` to `events`, preceded by a "book_snapshot" when the market needs one: it
    // was subscribed since, `generation` (the stream's connection count) moved, a book message
    // was refused, the delta does not follow the one before it, or the book has grown too thin to
    // show. A delta follows when it builds on the book the previous delta left: `previous` (the
    // final id the venue says the delta builds on, Binance futures' "pu") equals the previous
    // delta's final id; without `previous`, its first update id is the previous final id + 1. The
    // first delta after a snapshot with comparable ids must straddle the snapshot's id. `fetch`
    // (the market -> an expected snapshot) is called at most once, and not at all when this poll
    // has fetched already, the market's back-off runs or its pacing holds the repair of a fault
    // back. A delta whose final update id the market's snapshot covers is dropped (with
    // SnapshotCover::UpdateIds), as is a delta that repeats the one before it and every delta of
    // a market that is not synchronised, and the levels beyond the range of a depth-limited
    // snapshot are taken out of the rest; markets never subscribed pass unchanged.
    template <class Fetch>
    void deliver(model::BookDelta&& delta, std::optional<uint64_t> previous, uint64_t generation, Fetch&& fetch,
                 std::vector<model::Event>& events) {
        Market* market = find(delta.symbol);
        if (market == nullptr) {
            events.push_back(model::Event{std::move(delta)});
            return;
        }
        const uint64_t builds_on = previous ? *previous : delta.first_update_id - 1;
        const bool in_step = market->generation == generation;
        Fit fit = in_step ? fits(*market, builds_on, delta.final_update_id) : Fit::Gap;
        if (fit == Fit::Gap) {
            // A break in the ids of a synchronised book is a fault; a book not synchronised yet
            // (or any more) only waits for its snapshot.
            if (in_step) {
                market->pacing.fault(now_ms_);
                market->due = true;
            }
            market->generation.reset();
        }
        if ((fit == Fit::Gap || market->thin) && may_fetch(*market)) {
            fetched_this_poll_ = true;
            market->pacing.resynced(now_ms_);
            if (auto refit = resynchronise(*market, generation, fetch(std::as_const(market->symbol)), builds_on,
                                           delta.final_update_id, events))
                fit = *refit;
        }
        if (fit != Fit::Next) return;
        market->last_final = delta.final_update_id;
        keep_to_range(*market, delta);
        events.push_back(model::Event{std::move(delta)});
    }

    // The venue sent the market's whole book on the stream of connection `generation`: it
    // replaces the book held, whatever came before, and the market is synchronised on it as on
    // a fetched snapshot (the next delta follows when it straddles the snapshot's id). A repair
    // the market owed is owed no more, so no snapshot fetched later for it replaces this book
    // with an older one. Appended to `events`; markets never subscribed pass it unchanged.
    void stream_snapshot(model::OrderBookSnapshot&& snapshot, uint64_t generation, std::vector<model::Event>& events);

    // The step after the poll's drain: a market whose book a fault put out of step (a refused
    // message, a break in its ids, a snapshot that could not be had) has its snapshot fetched
    // through `fetch` as soon as its pacing and back-off allow, whether or not a delta of it has
    // come since, so that a quiet market does not go on showing a book the venue has changed. At
    // most one snapshot a poll, as in `deliver`; the next delta then follows on from it.
    template <class Fetch>
    void resync_due(uint64_t generation, Fetch&& fetch, std::vector<model::Event>& events) {
        for (Market& market : markets_) {
            if (!market.due || market.generation == generation || !may_fetch(market)) continue;
            fetched_this_poll_ = true;
            market.pacing.resynced(now_ms_);
            auto fetched = fetch(std::as_const(market.symbol));
            if (fetched) hold(market, generation, std::move(*fetched), events);
            else failed(market);
            return;
        }
    }

    // Whether the market's book is synchronised with the stream of connection `generation`.
    bool synchronised(const model::Symbol& symbol, uint64_t generation) const;

private:
    // How a delta stands to the market's book.
    enum class Fit : uint8_t { Next, Covered, Gap };

    // What a side of the book holds when its snapshot was cut at the snapshot depth: the price
    // of the snapshot's worst level and the prices held within it, ascending. None of it for a
    // side the snapshot held whole.
    struct HeldSide {
        std::optional<model::Decimal> worst;
        std::vector<model::Decimal> prices;
    };

    struct Market {
        model::Symbol symbol;
        std::optional<uint64_t> generation;  // of the connection the book is synchronised on; none: not
        uint64_t covered = 0;                // the snapshot's last update id
        std::optional<uint64_t> last_final;  // of the last delta passed since the snapshot
        uint64_t failed_at_ms = 0;           // the end of the latest failed snapshot
        uint64_t retry_after_ms = 0;         // the wait from then; 0 after a success
        uint64_t retry_step_ms = 0;          // the doubling part of that wait
        bool due = false;                    // a fault or a failed fetch: the snapshot is owed at once
        HeldSide bids, asks;
        bool thin = false;  // a side holds fewer levels than a book shows: a fresh snapshot is due
        ResyncPacing pacing;
    };

    Market* find(const model::Symbol& symbol);
    Fit fits(const Market& market, uint64_t builds_on, uint64_t final_id) const;
    bool may_fetch(const Market& market) const;
    // The fit of the delta in hand to the fetched snapshot, which the market then holds; none
    // when the fetch failed or the snapshot is older than the delta, which starts a back-off.
    std::optional<Fit> resynchronise(Market& market, uint64_t generation,
                                     std::expected<model::OrderBookSnapshot, model::ExchangeError> fetched,
                                     uint64_t builds_on, uint64_t final_id, std::vector<model::Event>& events);
    // The market holds the fetched snapshot, synchronised on `generation`, which goes out first.
    void hold(Market& market, uint64_t generation, model::OrderBookSnapshot&& snapshot, std::vector<model::Event>& events);
    // A fetch failed or brought a snapshot too old: the next waits out a back-off.
    void failed(Market& market);
    void hold_range(Market& market, const model::OrderBookSnapshot& snapshot) const;
    void keep_to_range(Market& market, model::BookDelta& delta) const;

    Clock clock_;
    SnapshotCover cover_;
    size_t snapshot_depth_;
    std::vector<Market> markets_;  // an adapter streams few markets: a list is faster than a map
    uint64_t now_ms_ = 0;
    bool fetched_this_poll_ = false;
};

}  // namespace tarvex::exchanges
