#pragma once
// Keeping a market's book whole where the venue's stream starts each book with a snapshot of its
// own and then sends its changes. A change the adapter could not take (a book message it refused,
// a break in the venue's numbering, a checksum that does not match the book held) leaves the book
// out of step: its deltas are dropped from then on, since they would change a book that is no
// longer the venue's, until the venue's next snapshot of that market, which puts it in step again.
//
// The snapshot is asked of the venue by subscribing the market's book again on the same
// connection (its unsubscribe, then its subscribe), so the other markets and channels go on
// undisturbed; the market's `ResyncPacing` spaces the requests out while the faults go on. A
// request the venue leaves unanswered for `stream_resync_answer_ms` is given up: the stream is
// restarted, the last resort, and the new connection brings every book afresh.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "tarvex/exchanges/resync_pacing.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/model/symbol.hpp"

namespace tarvex::exchanges {

// How long a venue may take to answer a request for a book before the stream is restarted.
inline constexpr uint64_t stream_resync_answer_ms = 10'000;

class StreamBookResync {
public:
    // The adapter's wall clock, in milliseconds.
    using Clock = std::function<uint64_t()>;

    explicit StreamBookResync(Clock clock) : clock_(std::move(clock)) {}

    // The market's book is subscribed (again): the venue's snapshot starts it, and a new
    // subscription owes no repair.
    void subscribed(const model::Symbol& symbol);

    // A poll begins on the stream's connection `generation` (its connection count). A new
    // connection sends every book afresh: what was asked of the old one is moot.
    void begin_poll(uint64_t generation);

    // The reader refused a book message of the market (of every market, for RefusedBook::every()):
    // the book missed it.
    void refused(const RefusedBook& book);
    // The market's book is out of step for a reason the venue's own checks show: a break in its
    // numbering, a checksum that does not match. A book already out of step whose request is
    // out and unanswered asks nothing more: the answer brings the whole book.
    void fault(const model::Symbol& symbol);
    // The market is no longer streamed: nothing more is asked for it.
    void forget(const model::Symbol& symbol);

    // Whether a book event may pass: a snapshot always does and puts its market in step again; a
    // delta only while its market is in step. Other events, and books never subscribed, pass.
    bool admit(const model::Event& event);
    bool in_step(const model::Symbol& symbol) const;

    // The step before the poll's supervision: asks the venue, through `resend` (the market ->
    // whether its book subscription was sent again), for each book that is out of step and whose
    // pacing allows. A request that failed to go out is tried again as the pacing allows. True
    // when the stream should be restarted instead: a request has gone unanswered for too long.
    template <class Resend>
    bool resync_due(Resend&& resend) {
        bool restart = false;
        for (Market& market : markets_) {
            if (market.in_step) continue;
            if (market.wanted && market.pacing.may_resync(now_ms_)) {
                market.pacing.resynced(now_ms_);
                if (resend(std::as_const(market.symbol))) {
                    market.wanted = false;
                    market.asked_at_ms = now_ms_;
                } else {
                    market.pacing.fault(now_ms_);  // still owed, and the next try waits its turn
                }
            }
            if (market.asked_at_ms && now_ms_ >= *market.asked_at_ms &&
                now_ms_ - *market.asked_at_ms >= stream_resync_answer_ms)
                restart = true;
        }
        if (restart) {
            // The new connection asks every book again; until it is there, nothing more is asked.
            for (Market& market : markets_)
                if (!market.in_step) market.asked_at_ms = now_ms_;
        }
        return restart;
    }

private:
    struct Market {
        model::Symbol symbol;
        bool in_step = true;
        bool wanted = false;                  // a request for the book is owed to the venue
        std::optional<uint64_t> asked_at_ms;  // a request went out and no snapshot has come since
        ResyncPacing pacing;
    };

    Market* find(const model::Symbol& symbol);
    void out_of_step(Market& market);

    Clock clock_;
    std::vector<Market> markets_;  // an adapter streams few markets: a list is faster than a map
    uint64_t now_ms_ = 0;
    std::optional<uint64_t> generation_;
};

}  // namespace tarvex::exchanges
