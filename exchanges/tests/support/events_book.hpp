#pragma once
// A market's book as the terminal keeps it from the events an adapter delivers (a snapshot
// replaces it, a delta's zero quantity removes its price), and the venue's own book that a test
// scripts, so that a test can compare the two level by level after a fault.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tarvex/model/decimal.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/model/market_kind.hpp"

namespace tarvex::exchanges::testing {

// One side as (price, quantity) texts best first; prices compare by value.
using BookSideTexts = std::vector<std::pair<std::string, std::string>>;

struct EventsBook {
    std::map<model::Decimal, model::Decimal, std::greater<>> bids;
    std::map<model::Decimal, model::Decimal> asks;
    size_t snapshots = 0;

    void apply(const model::Event& event) {
        if (const auto* snapshot = std::get_if<model::OrderBookSnapshot>(&event.value)) {
            ++snapshots;
            bids.clear();
            asks.clear();
            for (const auto& level : snapshot->bids) bids.insert_or_assign(level.price, level.quantity);
            for (const auto& level : snapshot->asks) asks.insert_or_assign(level.price, level.quantity);
        } else if (const auto* delta = std::get_if<model::BookDelta>(&event.value)) {
            for (const auto& level : delta->bids) put(bids, level);
            for (const auto& level : delta->asks) put(asks, level);
        }
    }
    void apply(const std::vector<model::Event>& events) {
        for (const model::Event& event : events) apply(event);
    }

    // Each side as texts at the scale each level was received with.
    BookSideTexts bid_texts() const { return texts(bids); }
    BookSideTexts ask_texts() const { return texts(asks); }

private:
    template <class Side>
    static void put(Side& side, const model::BookLevel& level) {
        if (level.quantity.is_zero()) side.erase(level.price);
        else side.insert_or_assign(level.price, level.quantity);
    }
    template <class Side>
    static BookSideTexts texts(const Side& side) {
        BookSideTexts out;
        for (const auto& [price, quantity] : side) out.emplace_back(price.to_string(), quantity.to_string());
        return out;
    }
};

// The venue's book, each level with the venue's texts, best first.
class VenueBook {
public:
    // Sets the levels (a zero quantity removes its price) and hands them back, for the message
    // that carries them.
    const BookSideTexts& set_bids(const BookSideTexts& levels) { return set(bids_, levels); }
    const BookSideTexts& set_asks(const BookSideTexts& levels) { return set(asks_, levels); }

    BookSideTexts bid_texts() const { return texts(bids_); }
    BookSideTexts ask_texts() const { return texts(asks_); }

    // [["price","quantity"],...], as several venues write their levels.
    static std::string text_rows(const BookSideTexts& levels) {
        std::string out = "[";
        for (const auto& [price, quantity] : levels)
            out += (out.size() > 1 ? ",[\"" : "[\"") + price + "\",\"" + quantity + "\"]";
        return out + "]";
    }

private:
    using Side = std::map<model::Decimal, std::pair<std::string, std::string>, std::function<bool(const model::Decimal&, const model::Decimal&)>>;

    static const BookSideTexts& set(Side& side, const BookSideTexts& levels) {
        for (const auto& [price, quantity] : levels) {
            const model::Decimal at = *model::Decimal::parse(price);
            if (model::Decimal::parse(quantity)->is_zero()) side.erase(at);
            else side.insert_or_assign(at, std::pair{price, quantity});
        }
        return levels;
    }
    static BookSideTexts texts(const Side& side) {
        BookSideTexts out;
        for (const auto& [_, level] : side) out.push_back(level);
        return out;
    }

    Side bids_{std::greater<>{}};
    Side asks_{std::less<>{}};
};

// What the polls of a session gave, for a test that sends an adapter book messages it must
// refuse: the book the terminal builds, what came out, and the deltas that came out while a
// refused message was not yet followed by a snapshot (none may: they would be laid on a book that
// missed a change).
struct SessionTally {
    EventsBook held;
    bool awaiting_snapshot = false;  // set by the test when it sends a message the adapter must refuse
    size_t deltas = 0;
    size_t deltas_out_of_step = 0;
    size_t trades = 0;
    size_t reconnections = 0;  // Disconnected and Reconnected alike

    void take(const std::vector<model::Event>& events) {
        for (const model::Event& event : events) {
            switch (event.kind()) {
                case model::EventKind::BookSnapshot: awaiting_snapshot = false; break;
                case model::EventKind::BookDelta:
                    ++deltas;
                    deltas_out_of_step += awaiting_snapshot;
                    break;
                case model::EventKind::Trade: ++trades; break;
                case model::EventKind::Disconnected:
                case model::EventKind::Reconnected: ++reconnections; break;
                default: break;
            }
            held.apply(event);
        }
    }

    // The held book is the venue's, level by level, prices and sizes compared by value.
    void expect_holds(const VenueBook& venue) const {
        std::map<model::Decimal, model::Decimal, std::greater<>> bids;
        for (const auto& [price, size] : venue.bid_texts()) bids[*model::Decimal::parse(price)] = *model::Decimal::parse(size);
        std::map<model::Decimal, model::Decimal> asks;
        for (const auto& [price, size] : venue.ask_texts()) asks[*model::Decimal::parse(price)] = *model::Decimal::parse(size);
        EXPECT_EQ(held.bids, bids);
        EXPECT_EQ(held.asks, asks);
    }
};

// One run of a session with a refused message: the market, the way the venue's message comes
// refused (none: the same session written well) and the run's name.
template <class Refusal>
struct RefusalCase {
    model::MarketKind market;
    const Refusal* refusal;
    std::string name;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

// Every refusal (each with its `name`) on spot and on futures, and each market's session written well.
template <class Refusal, size_t N>
std::vector<RefusalCase<Refusal>> spot_and_futures_cases(const Refusal (&refusals)[N]) {
    std::vector<RefusalCase<Refusal>> cases;
    for (const auto& [market, name] : {std::pair{model::MarketKind::Spot, "Spot"}, std::pair{model::MarketKind::UsdMFutures, "Futures"}}) {
        for (const Refusal& refusal : refusals) cases.push_back({market, &refusal, std::string(name) + refusal.name});
        cases.push_back({market, nullptr, std::string(name) + "WrittenWell"});
    }
    return cases;
}

}  // namespace tarvex::exchanges::testing
