// The hot stream messages read in one pass: market trades and level-2 book entries make up
// nearly all of the stream's traffic, and building a whole JSON value for each costs more than
// the rest of the terminal's work on it. The scan takes the venue's usual form only: "channel"
// before "events", flat entries and rows whose read members each appear once, scalars elsewhere,
// times as texts. Anything else, and every field that would fail, goes to the general reader,
// which gives the same events and the exact failure texts.
#include "exchanges/coinbase/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/hot_scan.hpp"

namespace tarvex::exchanges::coinbase {
namespace {

using model::BookLevel;
using model::Event;

// Room for the levels of a usual update at once, instead of growing to it.
constexpr size_t typical_levels = 16;

bool scan_trade(HotCursor& in, std::vector<Event>& events) {
    ScanOnce product_seen, price_seen, size_seen, side_seen, time_seen;
    std::string_view product, price, size, side;
    int64_t time = 0;  // a trade without a time keeps 0
    const bool read = in.members([&](std::string_view key) {
        if (key == "product_id") return product_seen.first() && in.text(product);
        if (key == "price") return price_seen.first() && in.text(price);
        if (key == "size") return size_seen.first() && in.text(size);
        if (key == "side") return side_seen.first() && in.text(side);
        if (key == "time") return time_seen.first() && in.rfc3339_time(time);
        return in.skip_scalar();
    });
    if (!read || !product_seen.seen || !price_seen.seen || !size_seen.seen || (side != "BUY" && side != "SELL")) return false;
    auto p = parse_decimal(price);
    auto q = parse_decimal(size);
    // A trade that cannot have happened goes to the general reader, which refuses it.
    if (!p || !q || impossible_trade(*p, *q)) return false;
    events.push_back(Event{model::TradePrint{coinbase_symbol_from_product(product), *p, *q,
                                             side == "BUY" ? model::Side::Buy : model::Side::Sell, time}});
    return true;
}

bool scan_trades_entry(HotCursor& in, std::vector<Event>& events) {
    ScanOnce trades_seen;
    return in.members([&](std::string_view key) {
        if (key == "trades") return trades_seen.first() && in.elements([&] { return scan_trade(in, events); });
        return in.skip_scalar();
    });
}

// Whether a row's time reads, though the book takes the message's: the rows of a message mostly
// share one time, which is read once (`last_read`, empty before the first).
bool row_time_reads(std::string_view time, std::string_view& last_read) {
    if (!last_read.empty() && time == last_read) return true;
    if (!rfc3339_time_ms(time)) return false;
    last_read = time;
    return true;
}

bool scan_update(HotCursor& in, std::vector<BookLevel>& bids, std::vector<BookLevel>& asks, std::string_view& last_time) {
    ScanOnce side_seen, time_seen, price_seen, quantity_seen;
    std::string_view side, time, price, quantity;
    const bool read = in.members([&](std::string_view key) {
        if (key == "side") return side_seen.first() && in.text(side);
        if (key == "event_time") return time_seen.first() && in.text(time) && row_time_reads(time, last_time);
        if (key == "price_level") return price_seen.first() && in.text(price);
        if (key == "new_quantity") return quantity_seen.first() && in.text(quantity);
        return in.skip_scalar();
    });
    // A row with a member that does not read goes to the general reader, which refuses it.
    if (!read || !price_seen.seen || !quantity_seen.seen || (side != "bid" && side != "offer")) return false;
    auto p = parse_decimal(price);
    auto q = parse_decimal(quantity);
    if (!p || !q) return false;
    // A row of price and size zero is a placeholder, no level: the entry's other rows count.
    if (placeholder_level(*p, *q)) return true;
    // A level no book can hold goes to the general reader, which refuses it.
    if (impossible_level(*p, *q)) return false;
    (side == "bid" ? bids : asks).push_back(BookLevel{*p, *q});
    return true;
}

bool scan_book_entry(HotCursor& in, std::vector<Event>& events) {
    ScanOnce type_seen, product_seen, updates_seen;
    std::string_view type, product, last_time;
    std::vector<BookLevel> bids, asks;
    const bool read = in.members([&](std::string_view key) {
        if (key == "type") return type_seen.first() && in.text(type);
        if (key == "product_id") return product_seen.first() && in.text(product);
        if (key == "updates") {
            bids.reserve(typical_levels);
            asks.reserve(typical_levels);
            return updates_seen.first() && in.elements([&] { return scan_update(in, bids, asks, last_time); });
        }
        return in.skip_scalar();
    });
    const bool snapshot = type == "snapshot";
    if (!read || !product_seen.seen || !updates_seen.seen || (!snapshot && type != "update")) return false;
    model::Symbol symbol = coinbase_symbol_from_product(product);
    if (snapshot) {
        model::OrderBookSnapshot book{std::move(symbol), 0, std::move(bids), std::move(asks), 0};
        drop_empty_levels(book);
        events.push_back(Event{std::move(book)});
    } else
        events.push_back(Event{model::BookDelta{std::move(symbol), 0, 0, std::move(bids), std::move(asks), 0}});
    return true;
}

}  // namespace

std::optional<std::vector<Event>> coinbase_scan_hot_message(std::string_view text) {
    std::optional<uint64_t> sequence;
    return coinbase_scan_hot_message(text, sequence);
}

std::optional<std::vector<Event>> coinbase_scan_hot_message(std::string_view text, std::optional<uint64_t>& sequence) {
    sequence.reset();
    HotCursor in(text);
    in.skip_space();
    ScanOnce channel_seen, events_seen, sequence_seen, timestamp_seen;
    std::string_view channel, timestamp;
    std::vector<Event> events;
    int64_t number = 0;
    const bool read = in.members([&](std::string_view key) {
        if (key == "channel") return channel_seen.first() && in.text(channel);
        if (key == "timestamp") return timestamp_seen.first() && in.text(timestamp);
        if (key == "sequence_num") return sequence_seen.first() && !in.at('-') && in.integer(number);
        if (key == "events") {
            // The channel tells how to read the entries, so it must have come first.
            if (!events_seen.first() || !channel_seen.seen) return false;
            if (channel == "market_trades") return in.elements([&] { return scan_trades_entry(in, events); });
            if (channel == "l2_data") return in.elements([&] { return scan_book_entry(in, events); });
            return false;
        }
        return in.skip_scalar();
    });
    if (!read || !in.finished() || !events_seen.seen) return std::nullopt;
    if (channel == "l2_data" && timestamp_seen.seen) {
        // The books take the message's own time, which may stand after them; one that does not
        // read is left to the general reader, which refuses the message.
        const std::optional<int64_t> time = rfc3339_time_ms(timestamp);
        if (!time) return std::nullopt;
        for (Event& event : events) {
            if (auto* delta = std::get_if<model::BookDelta>(&event.value)) delta->timestamp = *time;
            else std::get<model::OrderBookSnapshot>(event.value).timestamp = *time;
        }
    }
    if (sequence_seen.seen) sequence = static_cast<uint64_t>(number);
    return events;
}

}  // namespace tarvex::exchanges::coinbase
