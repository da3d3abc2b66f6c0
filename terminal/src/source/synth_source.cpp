/*
 * Makes up trades and order books from a seeded linear congruential generator. Subscribing derives
 * a market's first price and generator state from the seed and its base/quote key; each poll moves
 * the shared clock on, then steps the markets in key order. One draw per step gives the price
 * move, the quantity and the side.
 */
#include "source/synth_source.hpp"

namespace tarvex::terminal {
namespace {

// Every step below wraps modulo 2^64 by the rules of unsigned arithmetic.
constexpr uint64_t LCG_MULTIPLIER = 6364136223846793005ULL;
constexpr uint64_t LCG_INCREMENT = 1442695040888963407ULL;
constexpr uint64_t KEY_HASH_PRIME = 1099511628211ULL;
constexpr int64_t FLOOR_CENTS = 100;
constexpr int BOOK_LEVELS = 5;
constexpr uint64_t BOOK_EVERY = 8;

std::string market_key(const model::Symbol& symbol) {
    std::string key;
    key.reserve(symbol.base.size() + 1 + symbol.quote.size());
    key += symbol.base;
    key += '/';
    key += symbol.quote;
    return key;
}

model::Decimal fixed_point(uint64_t units, uint32_t scale) {
    // The magnitudes here stay far below 2^64, so the top 32 bits of the 96 are always zero.
    return *model::Decimal::from_parts(static_cast<uint32_t>(units), static_cast<uint32_t>(units >> 32), 0, false,
                                       scale);
}

model::Decimal hundredths(int64_t cents) { return fixed_point(static_cast<uint64_t>(cents), 2); }

}  // namespace

std::expected<void, model::TerminalError> SynthSource::subscribe(const model::Symbol& symbol) {
    std::string key = market_key(symbol);
    if (markets_.contains(key)) return {};  // keeps its price, generator and count
    uint64_t hash = seed_;
    for (unsigned char byte : key) hash = hash * KEY_HASH_PRIME + byte;
    Market market;
    market.symbol = symbol;
    market.price_cents = static_cast<int64_t>(hash % 100000 + 10000);  // 100.00 to 1099.99
    // The generator start depends on the key's length only, not on its letters.
    const uint64_t length = static_cast<uint32_t>(key.size());
    market.rng_state = (seed_ ^ length) * LCG_MULTIPLIER + LCG_INCREMENT;
    markets_.emplace(std::move(key), std::move(market));
    return {};
}

// Forgets the market's walk: a later subscription starts again from the same first price, which
// depends only on the seed and the key.
void SynthSource::unsubscribe(const model::Symbol& symbol) { markets_.erase(market_key(symbol)); }

void SynthSource::poll(std::vector<MarketEvent>& items) {
    clock_ms_ += 1000;  // also when there are no markets
    for (auto& [key, market] : markets_) step(market, items);
}

void SynthSource::step(Market& market, std::vector<MarketEvent>& items) const {
    market.rng_state = market.rng_state * LCG_MULTIPLIER + LCG_INCREMENT;
    market.polls += 1;
    const uint64_t rng = market.rng_state;

    const auto k = static_cast<int64_t>((rng >> 40) % 21);
    market.price_cents += k - 10;  // -0.10 to +0.10
    // From 105, k = 0 gives 95, which is lifted to 100 and written as 1; k = 5 lands on 100
    // exactly, is not flagged and is written as 1.00.
    market.at_floor = market.price_cents < FLOOR_CENTS;
    if (market.at_floor) market.price_cents = FLOOR_CENTS;
    const model::Decimal price = market.at_floor ? fixed_point(1, 0) : hundredths(market.price_cents);

    model::TradePrint trade;
    trade.symbol = market.symbol;
    trade.price = price;
    trade.quantity = hundredths(static_cast<uint32_t>(rng >> 20) % 50 + 1);
    // Multiplier and increment are both odd, so the lowest bit flips on every step and a market's
    // trades alternate between buy and sell.
    trade.aggressor = rng % 2 == 0 ? model::Side::Buy : model::Side::Sell;
    trade.timestamp = clock_ms_;
    items.emplace_back(market.symbol, model::Event{std::move(trade)});

    if (market.polls % BOOK_EVERY != 0) return;
    model::OrderBookSnapshot book;
    book.symbol = market.symbol;
    book.last_update_id = market.polls;
    book.bids.reserve(BOOK_LEVELS);
    book.asks.reserve(BOOK_LEVELS);
    // Around 100.00 the bids run from 99.99 down to 99.95 and the asks from 100.01 up to 100.05,
    // with quantities 0.1 to 0.5. At the floor the lowest bid is 0.95, so hundredths gets no
    // negative value to cast.
    for (int i = 1; i <= BOOK_LEVELS; ++i) {
        const model::Decimal quantity = fixed_point(static_cast<uint64_t>(i), 1);
        book.bids.push_back({hundredths(market.price_cents - i), quantity});
        book.asks.push_back({hundredths(market.price_cents + i), quantity});
    }
    book.timestamp = clock_ms_;
    items.emplace_back(market.symbol, model::Event{std::move(book)});
}

}  // namespace tarvex::terminal
