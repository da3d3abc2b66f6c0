// The hot stream messages read in one pass: trades and book updates make up nearly all of the
// traffic, and building a whole JSON value for each costs more than the rest of the terminal's
// work on it. The scan takes the venue's usual form only: "arg" first, an object of texts naming
// the channel and the instrument, then scalars ("action") and "data", an array of flat objects
// of texts, book rows with their two level lists. Anything else, and every field that would
// fail, goes to the general reader, which gives the same events and the exact failure texts.
#include "exchanges/okx/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/hot_scan.hpp"
#include "tarvex/exchanges/number_texts.hpp"

namespace tarvex::exchanges::okx {
namespace {

// Room for the levels of a usual book update at once, instead of growing to it.
constexpr size_t book_side_room = 16;

class OkxScan {
public:
    OkxScan(std::string_view text, const SymbolMap& symbols, BookLinks& links)
        : in_(text), symbols_(symbols), links_(links) {}

    std::optional<std::vector<model::Event>> run() {
        in_.skip_space();
        std::string_view key;
        if (!in_.take('{') || !in_.text(key) || key != "arg" || !in_.take(':') || !arg()) return std::nullopt;
        while (in_.take(',')) {
            if (!in_.text(key) || !in_.take(':') || !member(key)) return std::nullopt;
        }
        if (!in_.take('}') || !in_.finished() || !data_seen_) return std::nullopt;
        if (books_) {
            // A book of no instrument, or of an action that is neither, is the general reader's
            // to refuse.
            if (!inst_id_seen_ || (action_seen_.seen && action_ != "snapshot" && action_ != "update"))
                return std::nullopt;
            // The action may follow the rows, so the book events are made last.
            const model::Symbol symbol = okx_resolve_inst_id(symbols_, inst_id_);
            const bool snapshot = action_ == "snapshot";
            for (BookRow& row : book_rows_) {
                links_.push_back(row.seq && row.prev ? std::optional<BookLink>(BookLink{*row.seq, *row.prev})
                                                     : std::nullopt);
                events_.push_back(single_update_book_event(symbol, row.ts, snapshot,
                                                           std::move(row.bids), std::move(row.asks)));
            }
        }
        return std::move(events_);
    }

private:
    struct BookRow {
        std::vector<model::BookLevel> bids;
        std::vector<model::BookLevel> asks;
        uint64_t ts = 0;
        std::optional<int64_t> seq;
        std::optional<int64_t> prev;
    };

    bool arg() {
        ScanOnce channel_seen, id_seen;
        std::string_view channel;
        const bool read = in_.members([&](std::string_view key) {
            if (key == "channel") return channel_seen.first() && in_.text(channel);
            if (key == "instId") return id_seen.first() && in_.text(inst_id_);
            return in_.skip_scalar();
        });
        if (!read || !channel_seen.seen) return false;
        if (channel == "books") {
            books_ = true;
            inst_id_seen_ = id_seen.seen;
            return true;
        }
        return channel == "trades";
    }

    bool member(std::string_view key) {
        // An answer ("event") carries no book, whatever else it holds: the general reader's.
        if (key == "arg" || key == "event") return false;
        if (key == "action") return action_seen_.first() && in_.text(action_);
        if (key == "data") {
            if (!data_once_.first()) return false;
            data_seen_ = rows();
            return data_seen_;
        }
        return in_.skip_scalar();
    }

    bool rows() {
        return in_.elements([&] { return books_ ? book_row() : trade(); });
    }

    bool trade() {
        ScanOnce id_seen, px_seen, sz_seen, side_seen, ts_seen;
        std::string_view id, px, sz, side, ts;
        const bool read = in_.members([&](std::string_view key) {
            if (key == "instId") return id_seen.first() && in_.text(id);
            if (key == "px") return px_seen.first() && in_.text(px);
            if (key == "sz") return sz_seen.first() && in_.text(sz);
            if (key == "side") return side_seen.first() && in_.text(side);
            if (key == "ts") return ts_seen.first() && in_.text(ts);
            return in_.skip_scalar();
        });
        if (!read || !id_seen.seen || !px_seen.seen || !sz_seen.seen || !side_seen.seen) return false;
        auto price = parse_decimal(px);
        auto quantity = parse_decimal(sz);
        // A trade that cannot have happened goes to the general reader, which refuses it.
        if (!price || !quantity || impossible_trade(*price, *quantity)) return false;
        model::Side aggressor;
        if (side == "buy") {
            aggressor = model::Side::Buy;
        } else if (side == "sell") {
            aggressor = model::Side::Sell;
        } else {
            return false;
        }
        events_.push_back(model::Event{model::TradePrint{okx_resolve_inst_id(symbols_, id), *price, *quantity, aggressor,
                                                         ts_seen.seen ? i64_text_or_zero(ts) : 0}});
        return true;
    }

    bool book_row() {
        ScanOnce bids_seen, asks_seen, ts_seen, seq_seen, prev_seen;
        BookRow& row = book_rows_.emplace_back();
        const bool read = in_.members([&](std::string_view key) {
            if (key == "bids" || key == "asks") {
                const bool bids = key == "bids";
                if (!(bids ? bids_seen : asks_seen).first()) return false;
                std::vector<model::BookLevel>& levels = bids ? row.bids : row.asks;
                levels.reserve(book_side_room);
                return in_.text_levels(levels, true);
            }
            if (key == "ts") {
                std::string_view ts;
                if (!ts_seen.first() || !in_.text(ts)) return false;
                auto id = parse_u64_text(ts);
                if (!id) return false;  // the general reader refuses a time that does not read
                row.ts = *id;
                return true;
            }
            if (key == "seqId" || key == "prevSeqId") {
                const bool seq = key == "seqId";
                int64_t value = 0;
                // "-0" is no integer to the general reader, which refuses the row for it.
                if (!(seq ? seq_seen : prev_seen).first() || !in_.whole_integer(value)) return false;
                (seq ? row.seq : row.prev) = value;
                return true;
            }
            return in_.skip_scalar();
        });
        return read && bids_seen.seen && asks_seen.seen;
    }

    HotCursor in_;
    const SymbolMap& symbols_;
    BookLinks& links_;
    bool books_ = false;
    std::string_view inst_id_;  // of the book
    bool inst_id_seen_ = false;
    std::string_view action_;
    ScanOnce action_seen_, data_once_;  // each member of the message read at most once
    bool data_seen_ = false;
    std::vector<BookRow> book_rows_;
    std::vector<model::Event> events_;
};

}  // namespace

std::optional<std::vector<model::Event>> okx_scan_hot_message(std::string_view text, const SymbolMap& symbols) {
    BookLinks links;
    return okx_scan_hot_message(text, symbols, links);
}

std::optional<std::vector<model::Event>> okx_scan_hot_message(std::string_view text, const SymbolMap& symbols,
                                                              BookLinks& links) {
    links.clear();
    auto events = OkxScan(text, symbols, links).run();
    if (!events) links.clear();
    return events;
}

}  // namespace tarvex::exchanges::okx
