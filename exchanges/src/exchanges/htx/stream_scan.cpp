// The hot stream messages read in one pass: trades and depth pushes make up nearly all of the
// traffic, and building a whole JSON value for each costs more than the rest of the terminal's
// work on it. The scan takes the venue's usual form only: an object of exactly "ch", "ts" and
// "tick", each once, the tick an object of scalars and either the trade rows under "data" or
// the two level lists, levels of [price, quantity] numbers or texts. Anything else, and every
// field that would fail, goes to the general reader, which gives the same events and the exact
// failure texts.
#include "exchanges/htx/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/hot_scan.hpp"

namespace tarvex::exchanges::htx {
namespace {

using model::Decimal;

// Room for the levels of a usual depth push at once, instead of growing to it.
constexpr size_t scan_side_room = 20;

class HtxScan {
public:
    HtxScan(std::string_view text, const SymbolMap& symbols) : in_(text), symbols_(symbols) {}

    std::optional<std::vector<model::Event>> run() {
        in_.skip_space();
        ScanOnce ch, ts, tick;
        const bool read = in_.members([&](std::string_view key) {
            if (key == "ch") return ch.first() && in_.text(channel_);
            if (key == "ts") return ts.first() && in_.whole_integer(time_);
            if (key == "tick") return tick.first() && this->tick();
            return false;  // a ping, an action or a reply: the general reader's
        });
        if (!read || !in_.finished() || !ch.seen || !tick.seen) return std::nullopt;
        // "market.{symbol}.{kind}...".
        const size_t first = channel_.find('.');
        const size_t second = first == std::string_view::npos ? first : channel_.find('.', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
        const std::string_view venue_text = channel_.substr(first + 1, second - first - 1);
        const std::string_view kind = channel_.substr(second + 1, channel_.find('.', second + 1) - second - 1);
        const model::Symbol symbol = resolve_symbol(symbols_, venue_text);
        std::vector<model::Event> events;
        if (kind == "trade" && trades_seen_) {
            events.reserve(trades_.size());
            for (Trade& t : trades_) events.push_back(model::Event{model::TradePrint{symbol, t.price, t.quantity, t.side, t.time}});
        } else if (kind == "depth" && bids_seen_ && asks_seen_) {
            model::OrderBookSnapshot book{symbol, version_, std::move(bids_), std::move(asks_), time_};
            drop_empty_levels(book);
            events.push_back(model::Event{std::move(book)});
        } else {
            return std::nullopt;
        }
        return events;
    }

private:
    struct Trade {
        Decimal price;
        Decimal quantity;
        model::Side side = model::Side::Buy;
        int64_t time = 0;
    };

    bool decimal(Decimal& out) { return in_.decimal(out); }
    bool skip() { return in_.skip_any_scalar(); }

    bool tick() {
        ScanOnce data, bids, asks, version;
        return in_.members([&](std::string_view key) {
            if (key == "data") return data.first() && (trades_seen_ = trades());
            if (key == "bids") return bids.first() && (bids_seen_ = levels(bids_));
            if (key == "asks") return asks.first() && (asks_seen_ = levels(asks_));
            if (key == "version") {
                // A version below zero is none: the general reader refuses the push.
                int64_t value = 0;
                if (!version.first() || in_.at('-') || !in_.integer(value)) return false;
                version_ = static_cast<uint64_t>(value);
                return true;
            }
            return skip();
        });
    }

    bool trades() {
        return in_.elements([&] {
            Trade& t = trades_.emplace_back();
            ScanOnce price, amount, direction, ts;
            std::string_view side;
            const bool read = in_.members([&](std::string_view key) {
                if (key == "price") return price.first() && decimal(t.price);
                if (key == "amount") return amount.first() && decimal(t.quantity);
                if (key == "direction") return direction.first() && in_.text(side);
                if (key == "ts") return ts.first() && in_.integer(t.time);
                return skip();
            });
            if (!read || !price.seen || !amount.seen || !direction.seen) return false;
            if (side == "buy") t.side = model::Side::Buy;
            else if (side == "sell") t.side = model::Side::Sell;
            else return false;
            // The general reader refuses a trade that cannot have happened, with its text.
            return !impossible_trade(t.price, t.quantity);
        });
    }

    bool levels(std::vector<model::BookLevel>& out) {
        out.reserve(scan_side_room);
        return in_.elements([&] {
            model::BookLevel level;
            if (!in_.take('[') || !decimal(level.price) || !in_.take(',') || !decimal(level.quantity)) return false;
            // A placeholder is no level; the general reader refuses a level no book can hold, with its text.
            if (!placeholder_level(level.price, level.quantity)) {
                if (impossible_level(level.price, level.quantity)) return false;
                out.push_back(level);
            }
            while (in_.take(','))
                if (!skip()) return false;
            return in_.take(']');
        });
    }

    HotCursor in_;
    const SymbolMap& symbols_;
    std::string_view channel_;
    int64_t time_ = 0;
    uint64_t version_ = 0;
    std::vector<Trade> trades_;
    std::vector<model::BookLevel> bids_, asks_;
    bool trades_seen_ = false, bids_seen_ = false, asks_seen_ = false;
};

}  // namespace

std::optional<std::vector<model::Event>> htx_scan_hot_message(std::string_view text, const SymbolMap& symbols) {
    return HtxScan(text, symbols).run();
}

}  // namespace tarvex::exchanges::htx
