// The hot stream messages read in one pass: trades and depth pushes make up nearly all of the
// traffic, and building a whole JSON value for each costs more than the rest of the terminal's
// work on it. The scan takes the venue's usual form only: an object of exactly "ch", "ts" and
// "tick", each once, the tick an object of scalars and either the trade rows under "data" or
// the two level lists, levels of [price, quantity] numbers or texts. Anything else, and every
// field that would fail, goes to the general reader, which gives the same events and the exact
// failure texts.
#include <charconv>
#include <cmath>

#include "exchanges/htx/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/hot_scan.hpp"
#include "tarvex/model/number_text.hpp"

namespace tarvex::exchanges::htx {
namespace {

using model::Decimal;

// Room for the levels of a usual depth push at once, instead of growing to it.
constexpr size_t scan_side_room = 20;

// Whether the float a number text reads as is written back as that very text (json_decimal
// reads a float through its shortest round-trip text): a plain fraction of at most 15
// significant digits, no trailing zero, within the range the frame form writes without an
// exponent.
bool scan_writes_back_unchanged(std::string_view token) {
    if (token.find_first_of("eE") != std::string_view::npos || token.back() == '0') return false;
    size_t significant = 0;
    size_t leading_fraction_zeros = 0;
    bool seen_nonzero = false, after_point = false;
    for (char c : token) {
        if (c == '-') continue;
        if (c == '.') {
            after_point = true;
            continue;
        }
        if (c != '0') seen_nonzero = true;
        if (seen_nonzero) ++significant;
        else if (after_point) ++leading_fraction_zeros;
    }
    return seen_nonzero && significant <= 15 && leading_fraction_zeros <= 3;
}

// A decimal as json_decimal reads the number or text that came: integers as their digits,
// floats through their shortest text.
std::optional<Decimal> scan_decimal(std::string_view token, bool fraction) {
    if (!fraction || scan_writes_back_unchanged(token)) {
        // The general reader takes -0 and integers beyond 18 digits as floats.
        const size_t digits = token.size() - (token.front() == '-' ? 1 : 0);
        if (!fraction && (digits > 18 || token == "-0")) return std::nullopt;
        auto value = parse_decimal(token);
        return value ? std::optional<Decimal>(*value) : std::nullopt;
    }
    double number = 0;
    const auto read = std::from_chars(token.data(), token.data() + token.size(), number);
    if (read.ec != std::errc{} || !std::isfinite(number)) return std::nullopt;
    std::string text;
    model::append_frame_number(text, number);
    auto value = parse_decimal(text);
    return value ? std::optional<Decimal>(*value) : std::nullopt;
}

class HtxScan {
public:
    HtxScan(std::string_view text, const SymbolMap& symbols) : in_(text), symbols_(symbols) {}

    std::optional<std::vector<model::Event>> run() {
        in_.skip_space();
        ScanOnce ch, ts, tick;
        const bool read = in_.members([&](std::string_view key) {
            if (key == "ch") return ch.first() && in_.text(channel_);
            if (key == "ts") return ts.first() && in_.integer(time_);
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
            events.push_back(model::Event{model::OrderBookSnapshot{symbol, version_, std::move(bids_), std::move(asks_), time_}});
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

    // A number or text that reads as a decimal.
    bool decimal(Decimal& out) {
        std::string_view token;
        bool fraction = false;
        std::optional<Decimal> value;
        if (in_.at('"')) {
            if (!in_.text(token)) return false;
            auto parsed = parse_decimal(token);
            if (parsed) value = *parsed;
        } else if (in_.number(token, fraction)) {
            value = scan_decimal(token, fraction);
        }
        if (!value) return false;
        out = *value;
        return true;
    }

    // A scalar passed over: a number of any form, a text, true, false or null.
    bool skip() {
        if (in_.at('-') || (in_.at('0') || in_.at('1') || in_.at('2') || in_.at('3') || in_.at('4') || in_.at('5') ||
                            in_.at('6') || in_.at('7') || in_.at('8') || in_.at('9'))) {
            std::string_view ignored;
            bool fraction = false;
            return in_.number(ignored, fraction);
        }
        return in_.skip_scalar();
    }

    bool tick() {
        ScanOnce data, bids, asks, version;
        return in_.members([&](std::string_view key) {
            if (key == "data") return data.first() && (trades_seen_ = trades());
            if (key == "bids") return bids.first() && (bids_seen_ = levels(bids_));
            if (key == "asks") return asks.first() && (asks_seen_ = levels(asks_));
            if (key == "version") {
                int64_t value = 0;
                if (!version.first() || !in_.integer(value)) return false;
                version_ = value > 0 ? static_cast<uint64_t>(value) : 0;  // a negative version reads 0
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
            return true;
        });
    }

    bool levels(std::vector<model::BookLevel>& out) {
        out.reserve(scan_side_room);
        return in_.elements([&] {
            model::BookLevel& level = out.emplace_back();
            if (!in_.take('[') || !decimal(level.price) || !in_.take(',') || !decimal(level.quantity)) return false;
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
