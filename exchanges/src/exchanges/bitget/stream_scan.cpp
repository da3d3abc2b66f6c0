// The hot stream messages read in one pass: trades and book messages make up nearly all of the
// traffic, and building a whole JSON value for each costs more than the rest of the terminal's
// work on it. The scan takes the venue's usual form only: scalar members ("action", "ts"), "arg"
// before "data", an object of texts naming the channel and the instrument, and "data", an array
// of flat objects of texts, book rows with their two level lists, their numbers ("seq", "pseq")
// and their integer checksum.
// Anything else, and every field that would fail, goes to the general reader, which gives the
// same events and the exact failure texts.
#include "exchanges/bitget/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/hot_scan.hpp"
#include "tarvex/exchanges/number_texts.hpp"

namespace tarvex::exchanges::bitget {
namespace {

// Room for the levels of a usual book message at once, instead of growing to it.
constexpr size_t book_side_room = 16;

class BitgetScan {
public:
    BitgetScan(std::string_view text, const SymbolMap& instruments, BookRowChecks& checks)
        : in_(text), instruments_(instruments), checks_(checks) {}

    std::optional<std::vector<model::Event>> run() {
        in_.skip_space();
        ScanOnce arg_seen, action_seen, data_seen;
        const bool read = in_.members([&](std::string_view key) {
            if (key == "arg") return arg_seen.first() && arg();
            if (key == "action") return action_seen.first() && in_.text(action_);
            // The rows are read as the channel says, so "arg" must have come first.
            if (key == "data") return data_seen.first() && arg_seen.seen && rows();
            return in_.skip_scalar();
        });
        if (!read || !in_.finished() || !data_seen.seen) return std::nullopt;
        if (books_) {
            // The action may follow the rows, so the book events are made last.
            const bool snapshot = action_ == "snapshot";
            for (BitgetBookRow& row : book_rows_) {
                checks_.push_back(row.check);
                events_.push_back(bitget_book_event(symbol_, snapshot, std::move(row)));
            }
        }
        return std::move(events_);
    }

private:
    bool arg() {
        ScanOnce channel_seen, id_seen;
        std::string_view channel, inst_id;
        const bool read = in_.members([&](std::string_view key) {
            if (key == "channel") return channel_seen.first() && in_.text(channel);
            if (key == "instId") return id_seen.first() && in_.text(inst_id);
            return in_.skip_scalar();
        });
        if (!read || !channel_seen.seen || (channel != "trade" && channel != "books")) return false;
        books_ = channel == "books";
        symbol_ = resolve_symbol(instruments_, inst_id);
        return true;
    }

    bool rows() {
        return in_.elements([&] { return books_ ? book_row() : trade(); });
    }

    bool trade() {
        ScanOnce price_seen, size_seen, side_seen, ts_seen;
        std::string_view price_text, size_text, side, ts;
        const bool read = in_.members([&](std::string_view key) {
            if (key == "price") return price_seen.first() && in_.text(price_text);
            if (key == "size") return size_seen.first() && in_.text(size_text);
            if (key == "side") return side_seen.first() && in_.text(side);
            if (key == "ts") return ts_seen.first() && in_.text(ts);
            return in_.skip_scalar();
        });
        if (!read || !price_seen.seen || !size_seen.seen || !side_seen.seen) return false;
        auto price = parse_decimal(price_text);
        auto quantity = parse_decimal(size_text);
        // A trade that cannot have happened goes to the general reader, which refuses it.
        if (!price || !quantity || impossible_trade(*price, *quantity)) return false;
        auto aggressor = bitget_side(side);
        if (!aggressor) return false;
        events_.push_back(model::Event{
            model::TradePrint{symbol_, *price, *quantity, *aggressor, ts_seen.seen ? i64_text_or_zero(ts) : 0}});
        return true;
    }

    bool book_row() {
        ScanOnce bids_seen, asks_seen, ts_seen, seq_seen, pseq_seen, checksum_seen;
        BitgetBookRow& row = book_rows_.emplace_back();
        const bool read = in_.members([&](std::string_view key) {
            if (key == "bids" || key == "asks") {
                const bool bids = key == "bids";
                if (!(bids ? bids_seen : asks_seen).first()) return false;
                std::vector<model::BookLevel>& levels = bids ? row.bids : row.asks;
                levels.reserve(book_side_room);
                return in_.text_levels(levels);
            }
            if (key == "ts") return ts_seen.first() && time(row.ts);
            if (key == "seq" || key == "pseq") {
                const bool seq = key == "seq";
                return (seq ? seq_seen : pseq_seen).first() && sequence((seq ? row.check.seq : row.check.pseq).emplace());
            }
            if (key == "checksum") return checksum_seen.first() && checksum(row.check.checksum.emplace());
            return in_.skip_scalar();
        });
        return read && bids_seen.seen && asks_seen.seen;
    }

    // A text of an unsigned integer; any other "ts" fails the message in the general reader.
    bool time(uint64_t& out) {
        std::string_view text;
        if (!in_.text(text)) return false;
        auto value = parse_u64_text(text);
        if (!value) return false;
        out = *value;
        return true;
    }

    // An unsigned integer of 64 bits, or a text of its digits.
    bool sequence(uint64_t& out) { return in_.at('"') ? in_.unsigned_digits_text(out) : in_.unsigned_integer(out); }

    // An integer of 32 bits; "-0", which the general reader takes as a float, is left to it.
    bool checksum(int32_t& out) {
        std::string_view token;
        bool fraction = false;
        if (!in_.number(token, fraction) || fraction || token == "-0") return false;
        auto value = parse_i64_text(token);
        if (!value || *value < INT32_MIN || *value > INT32_MAX) return false;
        out = static_cast<int32_t>(*value);
        return true;
    }

    HotCursor in_;
    const SymbolMap& instruments_;
    bool books_ = false;
    model::Symbol symbol_;
    std::string_view action_;
    std::vector<BitgetBookRow> book_rows_;
    std::vector<model::Event> events_;
    BookRowChecks& checks_;
};

}  // namespace

std::optional<std::vector<model::Event>> bitget_scan_hot_message(std::string_view text, const SymbolMap& instruments) {
    BookRowChecks checks;
    return BitgetScan(text, instruments, checks).run();
}

std::optional<std::vector<model::Event>> bitget_scan_hot_message(std::string_view text, const SymbolMap& instruments,
                                                                 BookRowChecks& checks) {
    checks.clear();
    return BitgetScan(text, instruments, checks).run();
}

}  // namespace tarvex::exchanges::bitget
