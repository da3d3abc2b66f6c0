/*
 * Tracks for each subscribed symbol whether its order book can still be followed. A fault or
 * refusal puts a market out of step and marks a new book as wanted; from then on admit turns its
 * deltas away until a snapshot arrives. Faults are timed by the clock reading begin_poll stores,
 * so it has to run before they are reported.
 */
#include "tarvex/exchanges/stream_book_resync.hpp"

namespace tarvex::exchanges {

void StreamBookResync::subscribed(const model::Symbol& symbol) {
    Market* market = find(symbol);
    if (market == nullptr) {
        markets_.push_back(Market{symbol, true, false, std::nullopt, {}});
        return;
    }
    // Subscribing again clears the pacing, so earlier faults no longer delay a repair.
    market->pacing.reset();
    market->wanted = false;
    // The subscription sent again asks the venue for the book, as a request would.
    if (!market->in_step) market->asked_at_ms = clock_();
}

void StreamBookResync::begin_poll(uint64_t generation) {
    now_ms_ = clock_();
    // The stored time is refreshed on every call, but the markets are touched only when the
    // generation changes: those out of step then count as already asked for.
    if (generation_ == generation) return;
    generation_ = generation;
    for (Market& market : markets_) {
        if (market.in_step) continue;
        market.wanted = false;
        market.asked_at_ms = now_ms_;
    }
}

void StreamBookResync::refused(const RefusedBook& book) {
    if (book.scope == RefusedBook::Scope::None) return;
    for (Market& market : markets_)
        if (book.scope == RefusedBook::Scope::Every || market.symbol == book.symbol) out_of_step(market);
}

void StreamBookResync::fault(const model::Symbol& symbol) {
    if (Market* market = find(symbol)) out_of_step(*market);
}

void StreamBookResync::forget(const model::Symbol& symbol) {
    std::erase_if(markets_, [&](const Market& market) { return market.symbol == symbol; });
}

void StreamBookResync::out_of_step(Market& market) {
    // Repeated faults during one outstanding request therefore neither set wanted again nor reach
    // the pacing.
    if (!market.in_step && market.asked_at_ms) return;  // the request out already brings the book
    market.in_step = false;
    market.wanted = true;
    market.pacing.fault(now_ms_);
}

bool StreamBookResync::admit(const model::Event& event) {
    const bool snapshot = event.kind() == model::EventKind::BookSnapshot;
    if (!snapshot && event.kind() != model::EventKind::BookDelta) return true;
    Market* market = find(*event.symbol_ref());
    // An untracked symbol is let through, matching in_step, which answers true for it; forget
    // returns a market to this state.
    if (market == nullptr) return true;
    if (snapshot) {
        // A snapshot is a fresh start whatever went before, so it also ends the outstanding
        // request.
        market->in_step = true;
        market->wanted = false;
        market->asked_at_ms.reset();
    }
    return market->in_step;
}

bool StreamBookResync::in_step(const model::Symbol& symbol) const {
    for (const Market& market : markets_)
        if (market.symbol == symbol) return market.in_step;
    return true;
}

StreamBookResync::Market* StreamBookResync::find(const model::Symbol& symbol) {
    for (Market& market : markets_)
        if (market.symbol == symbol) return &market;
    return nullptr;
}

}  // namespace tarvex::exchanges
