// One market's state: building it, and applying tickers, books and trades to it.
#include "tarvex/terminal/symbol_state.hpp"

#include <cmath>

#include "state/decimal_arith.hpp"

namespace tarvex::terminal {
namespace {

indicators::Side indicator_side(model::Side side) {
    return side == model::Side::Buy ? indicators::Side::Buy : indicators::Side::Sell;
}

bool finite_positive(double x) { return std::isfinite(x) && x > 0; }
// Zero passes here and not above: a level or a trade may have no quantity, but a price of zero is
// unusable.
bool finite_not_negative(double x) { return std::isfinite(x) && x >= 0; }

// The converted levels of one side, best first; false at the first unsound level or when two
// neighbours are not strictly ordered in floating point.
template <class Iterator>
bool convert_side(Iterator begin, Iterator end, std::vector<indicators::DepthLevel>& out, bool descending) {
    for (auto it = begin; it != end; ++it) {
        const double price = it->first.to_double();
        const double quantity = it->second.to_double();
        if (!finite_positive(price) || !finite_not_negative(quantity)) return false;
        // Two different decimals can round to the same double, so the map's order alone is not
        // enough. The first level has no neighbour to compare with, which is why out must come in
        // empty.
        if (!out.empty() && (descending ? !(price < out.back().price) : !(price > out.back().price))) return false;
        out.push_back({price, quantity});
    }
    // An empty side counts as a failure too, so book_depth needs at least one level on both sides.
    return !out.empty();
}

}  // namespace

// Each list is built into its own result and moved into the state only after all three have
// succeeded. The caller gets the error of the first list that fails, in the order indicators,
// profiles, bars.
std::expected<SymbolState, model::TerminalError> SymbolState::create(std::span<const model::IndicatorSpec> indicators,
                                                                     std::span<const model::IndicatorSpec> profiles,
                                                                     std::span<const model::IndicatorSpec> bars,
                                                                     int64_t timeframe_ms) {
    SymbolState state;  // the queues are reserved at full capacity as members
    auto tracked = indicators::build_tracked_indicators(indicators);
    if (!tracked) return std::unexpected(std::move(tracked.error()));
    auto tracked_profiles = indicators::build_tracked_profiles(profiles);
    if (!tracked_profiles) return std::unexpected(std::move(tracked_profiles.error()));
    auto streams = indicators::build_tracked_bars(bars);
    if (!streams) return std::unexpected(std::move(streams.error()));
    state.indicators = std::move(*tracked);
    state.profiles = std::move(*tracked_profiles);
    state.bar_streams = std::move(*streams);
    state.breadth = BreadthState::create();
    state.timeframe_ms = timeframe_ms;
    return state;
}

void SymbolState::apply_ticker(const model::Ticker& ticker) {
    // The reference is set once, by the first price that is not zero, whether it comes from a
    // ticker, a trade or a backfill. Later prices leave it alone.
    if (reference_price.is_zero() && !ticker.last.is_zero()) reference_price = ticker.last;
    last = ticker.last;
    bid = ticker.bid;
    ask = ticker.ask;
    volume = ticker.volume;
}

void SymbolState::apply_book_snapshot(const model::OrderBookSnapshot& snapshot) {
    // A snapshot is the whole book, so levels it does not name must go.
    bids.clear();
    asks.clear();
    // A later level of the same price replaces an earlier one; zero quantities stay as levels.
    for (const auto& level : snapshot.bids) bids.insert_or_assign(level.price, level.quantity);
    for (const auto& level : snapshot.asks) asks.insert_or_assign(level.price, level.quantity);
}

void SymbolState::apply_book_delta(const model::BookDelta& delta) {
    auto apply = [](BookSide& side, const model::BookLevel& level) {
        // In a delta a zero quantity removes the level, unlike in a snapshot. With bids at 99 and
        // 100, a delta of 100 at 0 leaves only 99; removing an absent price does nothing.
        if (level.quantity.is_zero()) side.erase(level.price);
        else side.insert_or_assign(level.price, level.quantity);
    };
    for (const auto& level : delta.bids) apply(bids, level);
    for (const auto& level : delta.asks) apply(asks, level);
}

// Updates the state first, then gathers one input record from it and feeds that to the tracked
// lists. The references and the cross-section come from the caller, who took them before this
// trade, so they do not reflect it.
void SymbolState::apply_trade(const model::TradePrint& trade, indicators::ReferencePrices references,
                              std::optional<indicators::CrossSection> cross_section) {
    const Decimal& p = trade.price;
    const double pf = p.to_double();
    const double qf = trade.quantity.to_double();

    if (reference_price.is_zero() && !p.is_zero()) reference_price = p;
    last = p;
    tape.push(trade);
    footprint.add(p, trade.quantity, trade.aggressor);
    std::optional<model::Candle> completed = fold_trade_into_candle(forming, timeframe_ms, pf, qf, trade.timestamp);

    indicators::IndicatorInput input;
    input.book = book_depth();
    if (completed) {
        breadth.update(*completed);
        candles.push(*completed);
    }
    // Added before derivatives_tick reads the sums, so the tick includes this trade. A NaN let in
    // here would stay in the sum and make derivatives_tick refuse from then on.
    if (finite_not_negative(qf)) {
        if (trade.aggressor == model::Side::Buy) derivatives.buy_volume += qf;
        else derivatives.sell_volume += qf;
    }

    input.candle = completed;
    input.derivatives = derivatives_tick();
    input.cross_section = cross_section;
    const indicators::Side side = indicator_side(trade.aggressor);
    // With an unsound price or quantity the indicators still get an input, but without its trade
    // and tick. The last price, tape and footprint have already taken the trade.
    if (finite_positive(pf) && finite_not_negative(qf)) {
        input.trade = indicators::SignedTrade{pf, qf, trade.timestamp, side};
        // The mid is taken from the decimal book, sound or not: a crossed book still has one.
        if (!bids.empty() && !asks.empty()) {
            // Bids are kept in ascending order, so the best one is at the end. A best bid of 100
            // and a best ask of 101 add up to 201 and give a mid of 100.5; if the addition fails
            // there is no tick.
            if (const auto sum = model::checked_add(bids.rbegin()->first, asks.begin()->first)) {
                const double mid = decimal_half(*sum).to_double();
                if (finite_positive(mid)) input.tick = indicators::QuotedTrade{mid, pf, qf, trade.timestamp, side};
            }
        }
    }
    input.price = pf;
    input.references = references;
    feed(input);

    prices.push(p);
}

// Expects the candles oldest first: the first open may become the reference price, and the last
// close that converts becomes the last price. The tape, footprint, book and forming candle are not
// touched.
void SymbolState::backfill(std::span<const model::Candle> backfilled) {
    if (backfilled.empty()) return;
    if (reference_price.is_zero()) {
        const auto open = Decimal::from_double(backfilled.front().open);
        if (open && !open->is_zero()) reference_price = *open;
    }
    for (const model::Candle& candle : backfilled) {
        candles.push(candle);
        // A close that does not convert skips only the decimal prices; the candle still reaches
        // breadth and the indicators.
        if (const auto close = Decimal::from_double(candle.close)) {
            prices.push(*close);
            last = *close;
        }
        breadth.update(candle);
        indicators::IndicatorInput input;
        // Only the candle and the price are filled in, since a past candle carries no single
        // trades, quotes or book.
        input.candle = candle;
        input.price = candle.close;
        feed(input);
    }
}

void SymbolState::feed(const indicators::IndicatorInput& input) {
    for (auto& tracked : indicators) tracked.update(input);
    for (auto& tracked : profiles) tracked.update(input);
    for (auto& stream : bar_streams) stream.update(input);
}

// Converts the decimal book to floating point for the indicators. The conversion walks every level
// on each trade, so it runs only when a tracked indicator asks for the book.
std::optional<indicators::BookDepth> SymbolState::book_depth() {
    bool needed = false;
    for (const auto& tracked : indicators) {
        if (tracked.indicator->needs_book()) {
            needed = true;
            break;
        }
    }
    if (!needed) return std::nullopt;
    depth_bids.clear();
    depth_asks.clear();
    if (!convert_side(bids.rbegin(), bids.rend(), depth_bids, /*descending=*/true)) return std::nullopt;
    if (!convert_side(asks.begin(), asks.end(), depth_asks, /*descending=*/false)) return std::nullopt;
    // A crossed or locked book is withheld: a best bid of 100 against a best ask of 100 gives no
    // depth.
    if (!(depth_bids.front().price < depth_asks.front().price)) return std::nullopt;
    return indicators::BookDepth{depth_bids, depth_asks};
}

// All or nothing: one unsound field withholds the whole tick. The funding rate need only be
// finite, as it can be negative.
std::optional<indicators::DerivativesTick> SymbolState::derivatives_tick() const {
    const DerivativesSnapshot& d = derivatives;
    if (!d.received) return std::nullopt;
    if (!std::isfinite(d.funding_rate)) return std::nullopt;
    if (!finite_positive(d.mark_price) || !finite_positive(d.index_price) || !finite_positive(d.futures_price))
        return std::nullopt;
    for (const double x : {d.open_interest, d.long_size, d.short_size, d.buy_volume, d.sell_volume,
                           d.long_liquidation, d.short_liquidation}) {
        if (!finite_not_negative(x)) return std::nullopt;
    }
    return indicators::DerivativesTick{d.funding_rate,  d.mark_price,       d.index_price,       d.futures_price,
                                       d.open_interest, d.long_size,        d.short_size,        d.buy_volume,
                                       d.sell_volume,   d.long_liquidation, d.short_liquidation, d.timestamp};
}

}  // namespace tarvex::terminal
