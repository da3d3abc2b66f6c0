// The hot spot messages read in one pass: trades and book updates make up nearly all of the
// public traffic, and building a whole key-ordered document for each costs more than the rest
// of the terminal's work on it. The scan takes the venue's usual form only: an object of
// "channel", then "type" and "data", each once; trade elements and book elements of scalars
// besides their level lists, levels of {"price","qty"} numbers or texts, every figure read from
// its digits. Anything else, and every field that would fail, goes to the general reader, which
// gives the same events and the exact failure texts.
#include "exchanges/kraken/adapter.hpp"
#include "tarvex/exchanges/hot_scan.hpp"

namespace tarvex::exchanges::kraken {
namespace {

using model::Decimal;
using model::Event;

// Room for the levels of a usual book message at once, instead of growing to it.
constexpr size_t scan_side_room = 16;

class KrakenScan {
public:
    KrakenScan(std::string_view text, BookChecksums& checksums) : in_(text), checksums_(checksums) {}

    std::optional<std::vector<Event>> run() {
        in_.skip_space();
        ScanOnce channel, type, data;
        const bool read = in_.members([&](std::string_view key) {
            if (key == "channel") return channel.first() && in_.text(channel_) && (trade() || book());
            // The channel comes first in the venue's messages; a type or data before it is left
            // to the general reader.
            if (!channel.seen) return false;
            if (key == "type") return type.first() && in_.text(type_);
            if (key == "data") return data.first() && elements();
            return false;
        });
        if (!read || !in_.finished() || !data.seen) return std::nullopt;
        // The type may follow the data: the book records are made once the whole text is read.
        if (book()) {
            for (Event& event : events_) {
                auto& snapshot = std::get<model::OrderBookSnapshot>(event.value);
                if (type_ == "snapshot") {
                    drop_empty_levels(snapshot);
                    continue;
                }
                event = Event{model::BookDelta{std::move(snapshot.symbol), 0, 0, std::move(snapshot.bids),
                                               std::move(snapshot.asks), snapshot.timestamp}};
            }
        }
        return std::move(events_);
    }

private:
    bool trade() const { return channel_ == "trade"; }
    bool book() const { return channel_ == "book"; }

    bool symbol(model::Symbol& out) {
        std::string_view text;
        if (!in_.text(text)) return false;
        auto split = split_symbol(text);
        if (!split) return false;
        out = std::move(*split);
        return true;
    }

    bool elements() {
        return in_.elements([&] { return trade() ? trade_element() : book_element(); });
    }

    bool trade_element() {
        ScanOnce symbol_seen, side_seen, price, qty, time;
        model::TradePrint print;
        std::string_view side;
        const bool read = in_.members([&](std::string_view key) {
            if (key == "symbol") return symbol_seen.first() && symbol(print.symbol);
            if (key == "side") return side_seen.first() && in_.text(side);
            if (key == "price") return price.first() && received_decimal(print.price);
            if (key == "qty") return qty.first() && received_decimal(print.quantity);
            if (key == "timestamp") return time.first() && in_.rfc3339_time(print.timestamp);
            return in_.skip_any_scalar();
        });
        // A trade that cannot have happened goes to the general reader, which refuses it.
        if (!read || !symbol_seen.seen || !price.seen || !qty.seen || impossible_trade(print.price, print.quantity))
            return false;
        if (side == "buy") print.aggressor = model::Side::Buy;
        else if (side == "sell") print.aggressor = model::Side::Sell;
        else return false;
        events_.push_back(Event{std::move(print)});
        return true;
    }

    bool book_element() {
        ScanOnce symbol_seen, bids, asks, checksum_seen, time;
        model::OrderBookSnapshot book;
        std::optional<uint32_t> checksum;
        const bool read = in_.members([&](std::string_view key) {
            if (key == "symbol") return symbol_seen.first() && symbol(book.symbol);
            if (key == "bids") return bids.first() && levels(book.bids);
            if (key == "asks") return asks.first() && levels(book.asks);
            if (key == "timestamp") return time.first() && in_.rfc3339_time(book.timestamp);
            if (key == "checksum") {
                int64_t value = 0;
                // One that is no 32-bit integer goes to the general reader, which refuses it.
                if (!checksum_seen.first() || in_.at('-') || !in_.integer(value) || value > int64_t{UINT32_MAX})
                    return false;
                checksum = static_cast<uint32_t>(value);
                return true;
            }
            return in_.skip_any_scalar();
        });
        if (!read || !symbol_seen.seen || !bids.seen || !asks.seen) return false;
        events_.push_back(Event{std::move(book)});
        checksums_.push_back(checksum);
        return true;
    }

    bool levels(std::vector<model::BookLevel>& out) {
        out.reserve(scan_side_room);
        return in_.elements([&] {
            model::BookLevel& level = out.emplace_back();
            ScanOnce price, qty;
            const bool read = in_.members([&](std::string_view key) {
                if (key == "price") return price.first() && received_decimal(level.price);
                if (key == "qty") return qty.first() && received_decimal(level.quantity);
                return in_.skip_any_scalar();
            });
            if (!read || !price.seen || !qty.seen) return false;
            // A placeholder is no level, of the book or its checksum.
            if (placeholder_level(level.price, level.quantity)) {
                out.pop_back();
                return true;
            }
            // A level no book can hold goes to the general reader, which refuses it.
            return !impossible_level(level.price, level.quantity);
        });
    }

    // A figure with the digits it was written with, trailing zeros included, as the general
    // reader keeps them: the venue's checksum is made of them.
    bool received_decimal(Decimal& out) {
        if (in_.at('"')) return in_.decimal(out);  // a text keeps its digits already
        std::string_view token;
        bool fraction = false;
        if (!in_.number(token, fraction)) return false;
        auto parsed = parse_decimal(token);
        if (!parsed) return false;
        out = *parsed;
        return true;
    }

    HotCursor in_;
    BookChecksums& checksums_;  // one per book event, in order
    std::string_view channel_;
    std::string_view type_;
    std::vector<Event> events_;
};

}  // namespace

std::optional<std::vector<model::Event>> kraken_scan_hot_message(std::string_view text) {
    BookChecksums checksums;
    return kraken_scan_hot_message(text, checksums);
}

std::optional<std::vector<model::Event>> kraken_scan_hot_message(std::string_view text, BookChecksums& checksums) {
    checksums.clear();
    auto events = KrakenScan(text, checksums).run();
    if (!events) checksums.clear();
    return events;
}

}  // namespace tarvex::exchanges::kraken
