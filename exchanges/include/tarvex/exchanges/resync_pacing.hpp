#pragma once
// How often one market's book is resynchronised after its faults. A fault is anything that leaves
// the book the adapter holds out of step with the venue's: a book message the adapter refused, a
// break in the venue's numbering, a checksum that does not match. The first fault after a quiet
// spell is repaired at once; while the faults go on, each further repair waits twice as long as
// the one before, whether or not the fresh book in between arrived, so a venue that keeps sending
// messages the adapter cannot read costs a few snapshots a minute, not one per message. The wait
// rests once a quiet spell has passed without a fault.
#include <cstdint>
#include <utility>

#include "tarvex/model/symbol.hpp"

namespace tarvex::exchanges {

// The wait before the second repair of a run of faults, doubled for each one after it up to the
// most; and how long the faults must stop for the wait to rest.
inline constexpr uint64_t resync_pacing_rest_ms = 1'000;
inline constexpr uint64_t resync_pacing_max_ms = 30'000;
inline constexpr uint64_t resync_pacing_quiet_ms = 60'000;

class ResyncPacing {
public:
    // A fault of the book at `now_ms`: a repair is owed.
    void fault(uint64_t now_ms);
    // Whether the owed repair may start at `now_ms`; a book that owes none is not held back (its
    // first snapshot, or one after a new connection, is no repair of a fault).
    bool may_resync(uint64_t now_ms) const;
    // A repair started at `now_ms` (asked of the venue, whatever its answer): it pays what is owed.
    void resynced(uint64_t now_ms);
    // Back to the start: a new subscription owes nothing and is held back by nothing.
    void reset() { *this = ResyncPacing{}; }

    bool owed() const { return owed_; }

private:
    uint64_t wait_ms() const;

    uint64_t last_fault_ms_ = 0;
    uint64_t resynced_at_ms_ = 0;
    uint32_t streak_ = 0;  // repairs since the wait last rested
    bool faulted_ = false;  // a fault was ever seen, so `last_fault_ms_` holds one
    bool owed_ = false;
};

// What a message that the adapter refused says of the books it streams: nothing (a trade, a reply,
// a text of another channel), that it was of one market's book, or that it was a book message, or
// may have been one, whose market does not read, which leaves every book of the stream in doubt.
struct RefusedBook {
    enum class Scope : uint8_t { None, Market, Every };

    static RefusedBook none() { return {}; }
    static RefusedBook of(model::Symbol symbol) { return {Scope::Market, std::move(symbol)}; }
    static RefusedBook every() { return {Scope::Every, {}}; }

    Scope scope = Scope::None;
    model::Symbol symbol;  // with Scope::Market

    friend bool operator==(const RefusedBook&, const RefusedBook&) = default;
};

}  // namespace tarvex::exchanges
