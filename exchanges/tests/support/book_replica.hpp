#pragma once
// A market's book as a terminal builds it from an adapter's events (a snapshot replaces it, a
// delta sets each level it names, a zero quantity removes one), and the venue's book as a test
// server holds it, so a test can compare the two level by level.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/loopback_venue.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/model/order_book.hpp"

namespace tarvex::exchanges::testing {

struct BookReplica {
    // Price -> quantity, each side.
    std::map<model::Decimal, model::Decimal> bids, asks;

    void apply(const model::Event& event) {
        if (const auto* snapshot = std::get_if<model::OrderBookSnapshot>(&event.value)) {
            bids.clear();
            asks.clear();
            set(bids, snapshot->bids);
            set(asks, snapshot->asks);
        } else if (const auto* delta = std::get_if<model::BookDelta>(&event.value)) {
            set(bids, delta->bids);
            set(asks, delta->asks);
        }
    }
    void apply(const std::vector<model::Event>& events) {
        for (const model::Event& event : events) apply(event);
    }
    // The venue's side of a change: the same rule.
    void change(const std::vector<model::BookLevel>& bid_levels, const std::vector<model::BookLevel>& ask_levels) {
        set(bids, bid_levels);
        set(asks, ask_levels);
    }

    friend bool operator==(const BookReplica&, const BookReplica&) = default;
    friend void PrintTo(const BookReplica& book, std::ostream* os) {
        for (const auto* side : {&book.bids, &book.asks}) {
            *os << (side == &book.bids ? "bids" : " asks");
            for (const auto& [price, quantity] : *side) *os << " " << price.to_string() << "x" << quantity.to_string();
        }
    }

private:
    static void set(std::map<model::Decimal, model::Decimal>& side, const std::vector<model::BookLevel>& levels) {
        for (const model::BookLevel& level : levels) {
            if (level.quantity.is_zero()) side.erase(level.price);
            else side.insert_or_assign(level.price, level.quantity);
        }
    }
};

// Pushes `texts` on the venue's stream, then `sentinel` (a trade), and polls until the trade has
// come, so every text before it has been taken; the events without the trade.
inline std::vector<model::Event> deliver_before(LoopbackVenue& venue, MarketData& adapter,
                                                const std::vector<std::string>& texts, std::string_view sentinel) {
    for (const std::string& text : texts) venue.ws.push_text(text);
    venue.ws.push_text(std::string(sentinel));
    std::vector<model::Event> events;
    net::testing::eventually([&] {
        for (model::Event& e : adapter.poll_events()) events.push_back(std::move(e));
        return !events.empty() && events.back().kind() == model::EventKind::Trade;
    });
    if (!events.empty() && events.back().kind() == model::EventKind::Trade) events.pop_back();
    return events;
}

}  // namespace tarvex::exchanges::testing
