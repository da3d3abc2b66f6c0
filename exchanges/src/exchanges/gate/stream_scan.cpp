// The hot stream messages read in one pass: spot trades and futures book updates make up nearly
// all of a stream's traffic, and building a whole JSON value for each costs more than the rest
// of the terminal's work on it. The scan takes the venue's usual form only: scalar members and
// "channel" before "result", flat results whose read members each appear once, and book levels
// of a price text and an integer size. Anything else, and every field that would fail, goes to
// the general reader, which gives the same events and the exact failure texts.
#include "exchanges/gate/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/hot_scan.hpp"
#include "tarvex/exchanges/number_texts.hpp"

namespace tarvex::exchanges::gate {
namespace {

using model::BookLevel;

// Room for the levels of a usual update at once, instead of growing to it.
constexpr size_t scan_typical_levels = 20;

struct ScanTrade {
    ScanOnce pair_seen, price_seen, amount_seen, side_seen, time_seen;
    std::string_view pair, price, amount, side;
    int64_t time = 0;
};

bool scan_trade(HotCursor& in, ScanTrade& t) {
    return in.members([&](std::string_view key) {
        if (key == "currency_pair") return t.pair_seen.first() && in.text(t.pair);
        if (key == "price") return t.price_seen.first() && in.text(t.price);
        if (key == "amount") return t.amount_seen.first() && in.text(t.amount);
        if (key == "side") return t.side_seen.first() && in.text(t.side);
        if (key == "create_time_ms") {
            if (!t.time_seen.first()) return false;
            // A text of milliseconds, a fraction after them or not, or an integer; the general
            // reader takes every other form.
            if (in.at('"')) {
                std::string_view text;
                if (!in.text(text)) return false;
                t.time = gate_time_text_ms(text);
                return true;
            }
            return in.integer(t.time);
        }
        return in.skip_scalar();
    });
}

struct ScanBook {
    ScanOnce market_seen, first_seen, final_seen, time_seen, bids_seen, asks_seen;
    std::string_view market;
    int64_t first = 0, final_id = 0, time = 0;
    std::vector<BookLevel> bids, asks;
};

// {"p":"54672.1","s":95}: the size an integer or a text. A placeholder, price and size zero, is
// no level and is passed over here as in the general reader; a level no book can hold stops the
// scan: the general reader refuses its update.
bool scan_level(HotCursor& in, std::vector<BookLevel>& out) {
    ScanOnce price_seen, size_seen;
    std::string_view price, size_text;
    int64_t size = 0;
    bool size_is_text = false;
    const bool read = in.members([&](std::string_view key) {
        if (key == "p") return price_seen.first() && in.text(price);
        if (key == "s") {
            if (!size_seen.first()) return false;
            size_is_text = in.at('"');
            return size_is_text ? in.text(size_text) : in.integer(size);
        }
        return in.skip_scalar();
    });
    if (!read || !price_seen.seen || !size_seen.seen) return false;
    auto p = parse_decimal(price);
    if (!p) return false;
    model::Decimal s = model::Decimal::from_i64(size);
    if (size_is_text) {
        auto read = parse_decimal(size_text);
        if (!read) return false;
        s = *read;
    }
    if (placeholder_level(*p, s)) return true;
    if (impossible_level(*p, s)) return false;
    out.push_back(BookLevel{*p, s});
    return true;
}

bool scan_levels(HotCursor& in, ScanOnce& once, std::vector<BookLevel>& out) {
    if (!once.first()) return false;
    out.reserve(scan_typical_levels);
    return in.elements([&] { return scan_level(in, out); });
}

bool scan_book(HotCursor& in, ScanBook& b) {
    return in.members([&](std::string_view key) {
        if (key == "s") return b.market_seen.first() && in.text(b.market);
        // Update ids the general reader reads as 0 when negative go to it.
        if (key == "U") return b.first_seen.first() && in.integer(b.first) && b.first >= 0;
        if (key == "u") return b.final_seen.first() && in.integer(b.final_id) && b.final_id >= 0;
        if (key == "t") return b.time_seen.first() && in.integer(b.time);
        if (key == "b") return scan_levels(in, b.bids_seen, b.bids);
        if (key == "a") return scan_levels(in, b.asks_seen, b.asks);
        return in.skip_scalar();
    });
}

}  // namespace

std::optional<model::Event> gate_scan_hot_message(std::string_view text, const SymbolMap& symbols) {
    HotCursor in(text);
    in.skip_space();
    ScanOnce event_seen, channel_seen, result_seen;
    std::string_view event, channel;
    bool trade = false;
    ScanTrade t;
    ScanBook b;
    const bool read = in.members([&](std::string_view key) {
        if (key == "event") return event_seen.first() && in.text(event);
        if (key == "channel") return channel_seen.first() && in.text(channel);
        if (key == "result") {
            // The channel tells how to read the result, so it must have come first.
            if (!result_seen.first() || !channel_seen.seen) return false;
            if (channel == "spot.trades") return (trade = true) && scan_trade(in, t);
            if (channel == "futures.order_book_update") return scan_book(in, b);
            return false;
        }
        return in.skip_scalar();
    });
    if (!read || !in.finished() || event != "update" || !result_seen.seen) return std::nullopt;
    if (trade) {
        if (!t.pair_seen.seen || !t.price_seen.seen || !t.amount_seen.seen || (t.side != "buy" && t.side != "sell"))
            return std::nullopt;
        auto price = parse_decimal(t.price);
        auto amount = parse_decimal(t.amount);
        if (!price || !amount || impossible_trade(*price, *amount)) return std::nullopt;
        return model::Event{model::TradePrint{resolve_symbol(symbols, t.pair), *price, *amount,
                                              t.side == "buy" ? model::Side::Buy : model::Side::Sell, t.time}};
    }
    if (!b.market_seen.seen) return std::nullopt;
    return model::Event{model::BookDelta{resolve_symbol(symbols, b.market), static_cast<uint64_t>(b.first),
                                         static_cast<uint64_t>(b.final_id), std::move(b.bids), std::move(b.asks), b.time}};
}

}  // namespace tarvex::exchanges::gate
