// The hot stream messages read in one pass: trades and book updates make up nearly all of the
// traffic. The scan takes the venue's usual form only: "topic" first, then scalars, the "data"
// of a trade message as an array of flat objects and that of a book message as one flat object
// with its two level lists. Anything else, and every field that would fail, goes to the general
// reader, which gives the same events and the exact failure texts.
#include "exchanges/bybit/adapter.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/hot_scan.hpp"

namespace tarvex::exchanges::bybit {
namespace {

// Room for the levels of a usual update at once, instead of growing to it.
constexpr size_t usual_levels = 16;

enum class HotTopic : uint8_t { Trade, Book };

// A member read at most once, with its value: a repeated key leaves the form the scan takes.
template <class T>
struct Once : ScanOnce {
    T value{};
    bool set(auto&& read) { return first() && read(value); }
};

class BybitScan {
public:
    BybitScan(std::string_view text, const SymbolMap& symbols) : in_(text), symbols_(symbols) {}

    std::optional<std::vector<model::Event>> run() {
        in_.skip_space();
        std::string_view key, topic;
        if (!in_.take('{') || !in_.text(key) || key != "topic" || !in_.take(':') || !in_.text(topic)) return std::nullopt;
        if (topic.starts_with("publicTrade.")) {
            hot_ = HotTopic::Trade;
        } else if (topic.starts_with("orderbook.")) {
            hot_ = HotTopic::Book;
        } else {
            return std::nullopt;
        }
        while (in_.take(',')) {
            if (!in_.text(key) || !in_.take(':')) return std::nullopt;
            if (!member(key)) return std::nullopt;
        }
        if (!in_.take('}') || !in_.finished() || !data_seen_) return std::nullopt;
        if (hot_ == HotTopic::Book) {
            std::vector<model::Event> events;
            if (!book_event(events)) return std::nullopt;
            return events;
        }
        return std::move(events_);
    }

private:
    bool member(std::string_view key) {
        if (key == "topic") return false;  // the general reader takes the last one
        // A negative time, -0 among them, is the general reader's to judge.
        if (key == "ts") return ts_.set([&](int64_t& v) { return !in_.at('-') && in_.integer(v); });
        if (key == "type") return type_.set([&](std::string_view& v) { return in_.text(v); });
        if (key == "data") {
            if (data_seen_) return false;
            data_seen_ = true;
            return hot_ == HotTopic::Trade ? trades() : book();
        }
        return in_.skip_scalar();
    }

    // [{...}, ...], one trade per element.
    bool trades() {
        return in_.elements([&] { return trade(); });
    }

    bool trade() {
        Once<std::string_view> s, p, v, side;
        Once<int64_t> time;
        const auto text = [&](std::string_view& out) { return in_.text(out); };
        const bool read = in_.members([&](std::string_view key) {
            if (key == "s") return s.set(text);
            if (key == "p") return p.set(text);
            if (key == "v") return v.set(text);
            if (key == "S") return side.set(text);
            if (key == "T") return time.set([&](int64_t& t) { return in_.integer(t); });
            return in_.skip_scalar();
        });
        if (!read || !s.seen || !p.seen || !v.seen || !side.seen) return false;
        auto price = parse_decimal(p.value);
        auto quantity = parse_decimal(v.value);
        // A trade that cannot have happened is the general reader's to refuse.
        if (!price || !quantity || impossible_trade(*price, *quantity)) return false;
        model::Side aggressor;
        if (side.value == "Buy") {
            aggressor = model::Side::Buy;
        } else if (side.value == "Sell") {
            aggressor = model::Side::Sell;
        } else {
            return false;
        }
        events_.push_back(model::Event{
            model::TradePrint{resolve_symbol(symbols_, s.value), *price, *quantity, aggressor, time.value}});
        return true;
    }

    // An object without a symbol is left to book_event, which hands the text to the general reader.
    bool book() {
        const auto text = [&](std::string_view& out) { return in_.text(out); };
        return in_.members([&](std::string_view key) {
            if (key == "s") return book_symbol_.set(text);
            if (key == "u") return update_id_.set([&](int64_t& u) { return !in_.at('-') && in_.integer(u); });
            if (key == "type") return data_type_.set(text);
            if (key == "b" || key == "a") {
                Once<bool>& seen = key == "b" ? bids_seen_ : asks_seen_;
                std::vector<model::BookLevel>& levels = key == "b" ? bids_ : asks_;
                levels.reserve(usual_levels);
                return seen.set([&](bool& v) { return v = in_.text_levels(levels); });
            }
            return in_.skip_scalar();
        });
    }

    bool book_event(std::vector<model::Event>& events) {
        if (!book_symbol_.seen || !bids_seen_.seen || !asks_seen_.seen) return false;
        const std::string_view type = data_type_.seen ? data_type_.value : type_.value;
        const bool snapshot = type == "snapshot";
        // A type the book cannot follow is the general reader's to refuse.
        if ((data_type_.seen || type_.seen) && !snapshot && type != "delta") return false;
        model::Symbol symbol = resolve_symbol(symbols_, book_symbol_.value);
        const auto id = static_cast<uint64_t>(update_id_.value);
        if (snapshot || id == bybit_restarted_book) {
            model::OrderBookSnapshot book{std::move(symbol), id, std::move(bids_), std::move(asks_), ts_.value};
            drop_empty_levels(book);  // as the general reader does
            events.push_back(model::Event{std::move(book)});
        } else {
            events.push_back(
                model::Event{model::BookDelta{std::move(symbol), id, id, std::move(bids_), std::move(asks_), ts_.value}});
        }
        return true;
    }

    HotCursor in_;
    const SymbolMap& symbols_;
    HotTopic hot_ = HotTopic::Trade;
    Once<int64_t> ts_;
    Once<std::string_view> type_;
    bool data_seen_ = false;
    std::vector<model::Event> events_;
    Once<std::string_view> book_symbol_;
    Once<int64_t> update_id_;
    Once<std::string_view> data_type_;
    Once<bool> bids_seen_;
    Once<bool> asks_seen_;
    std::vector<model::BookLevel> bids_;
    std::vector<model::BookLevel> asks_;
};

}  // namespace

std::optional<std::vector<model::Event>> bybit_scan_hot_message(std::string_view text, const SymbolMap& symbols) {
    return BybitScan(text, symbols).run();
}

}  // namespace tarvex::exchanges::bybit
