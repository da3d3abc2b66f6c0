/*
 * Turns short decimal texts into model records, with BTC/USDT as the market unless a test names
 * another. Prices and quantities all pass through dec, and both book builders convert their sides
 * through levels.
 */
#pragma once
// Market records for the state and panel tests: trades, tickers and books from short texts.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/model/decimal.hpp"
#include "tarvex/model/event.hpp"

namespace tarvex::terminal::testing {

// The result is dereferenced unchecked, so the text must be a valid decimal.
inline model::Decimal dec(std::string_view text) { return *model::Decimal::parse(text); }

// Unlike trade_event, this takes the quantity as its second argument and returns the bare record,
// not an event.
inline model::TradePrint trade(std::string_view price, std::string_view quantity, int64_t timestamp,
                               model::Side side = model::Side::Buy, model::Symbol symbol = {"BTC", "USDT"}) {
    return model::TradePrint{std::move(symbol), dec(price), dec(quantity), side, timestamp};
}

inline model::Ticker ticker(std::string_view last, std::string_view bid, std::string_view ask,
                            std::string_view volume, model::Symbol symbol = {"BTC", "USDT"}) {
    return model::Ticker{std::move(symbol), dec(last), dec(bid), dec(ask), dec(volume), 0};
}

using Levels = std::vector<std::pair<std::string_view, std::string_view>>;

// Levels keep the order given, with no sorting or merging, so a test decides the exact sequence.
// The output holds decimals and none of the views passed in.
inline std::vector<model::BookLevel> levels(const Levels& given) {
    std::vector<model::BookLevel> out;
    for (const auto& [price, quantity] : given) out.push_back({dec(price), dec(quantity)});
    return out;
}

inline model::OrderBookSnapshot snapshot(const Levels& bids, const Levels& asks, model::Symbol symbol = {"BTC", "USDT"}) {
    return model::OrderBookSnapshot{std::move(symbol), 1, levels(bids), levels(asks), 0};
}

// The numeric fields are fixed, so successive deltas differ only in their levels and market.
inline model::BookDelta delta(const Levels& bids, const Levels& asks, model::Symbol symbol = {"BTC", "USDT"}) {
    return model::BookDelta{std::move(symbol), 1, 2, levels(bids), levels(asks), 0};
}

}  // namespace tarvex::terminal::testing
