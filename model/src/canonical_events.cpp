/*
 * Reads a JSON array of market events laid out in one fixed way: set key order, no escapes, plain
 * integers, decimals as strings; whitespace between tokens is allowed. read_canonical_events
 * drives a CanonicalScanner, a cursor over the text: event() picks the variant by its tag,
 * record() creates it inside the Event, and a method per variant fills it key by key. The first
 * mismatch yields nullopt for the whole text, which means that it is not canonical, not that it is
 * malformed JSON.
 */
#include "tarvex/model/canonical_events.hpp"

#include <cstring>

namespace tarvex::model::detail {
namespace {

// Every method returns false as soon as the text leaves the canonical form; the caller then
// gives up on the whole dataset.
class CanonicalScanner {
public:
    // Keeps pointers into the text, which must outlive the scanner.
    explicit CanonicalScanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    void skip_ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool at_end() {
        skip_ws();
        return p_ == end_;
    }
    bool eat(char c) {
        skip_ws();
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }
    // `"key" :` for a key that needs no escapes.
    bool key(std::string_view k) {
        skip_ws();
        // Both quotes must lie within the text: for the key type that takes 6 bytes, with the
        // closing quote at index 5. The length test comes first so that the reads after it stay
        // inside the buffer.
        if (static_cast<size_t>(end_ - p_) < k.size() + 2 || p_[0] != '"' || p_[k.size() + 1] != '"' ||
            std::memcmp(p_ + 1, k.data(), k.size()) != 0)
            return false;
        p_ += k.size() + 2;
        return eat(':');
    }
    bool next_key(std::string_view k) { return eat(',') && key(k); }

    // A text without escapes or control characters, as its bytes.
    bool raw_text(std::string_view& out) {
        if (!eat('"')) return false;
        const char* start = p_;
        while (p_ < end_) {
            // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed
            // and would be refused below as control characters.
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                // A view into the scanned text, not a copy; text() makes the copy where a field
                // has to own its bytes.
                out = std::string_view(start, static_cast<size_t>(p_ - start));
                ++p_;
                return true;
            }
            if (c == '\\' || c < 0x20) return false;
            ++p_;
        }
        return false;
    }
    bool text(std::string& out) {
        std::string_view t;
        if (!raw_text(t)) return false;
        out.assign(t);
        return true;
    }
    bool decimal(Decimal& out) {
        std::string_view t;
        if (!raw_text(t)) return false;
        auto d = Decimal::parse(t);
        if (!d) return false;
        out = *d;
        return true;
    }
    // Up to 18 digits, so that no value can leave the 64-bit ranges; "-0" scans as a float and
    // is left to the general reader, as is any fraction or exponent.
    bool digits(uint64_t& out) {
        // Skips no whitespace, so i64() refuses a gap between the minus sign and the digits.
        if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
        if (*p_ == '0') {
            ++p_;
            out = 0;
        } else {
            uint64_t v = 0;
            int n = 0;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
                if (++n > 18) return false;
                v = v * 10 + static_cast<uint64_t>(*p_ - '0');
                ++p_;
            }
            out = v;
        }
        // A digit can be left here only after a leading zero, so 07 is refused; 1.5 and 1e3 stop
        // at the point and the e and are refused too.
        return p_ == end_ || (*p_ != '.' && *p_ != 'e' && *p_ != 'E' && (*p_ < '0' || *p_ > '9'));
    }
    bool u64(uint64_t& out) {
        skip_ws();
        return digits(out);
    }
    bool i64(int64_t& out) {
        skip_ws();
        const bool negative = p_ < end_ && *p_ == '-';
        if (negative) ++p_;
        uint64_t v = 0;
        if (!digits(v) || (negative && v == 0)) return false;
        out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
        return true;
    }
    bool side(Side& out) {
        std::string_view t;
        if (!raw_text(t)) return false;
        if (t == "Buy") out = Side::Buy;
        else if (t == "Sell") out = Side::Sell;
        else return false;
        return true;
    }
    bool symbol(Symbol& out) {
        return eat('{') && key("base") && text(out.base) && next_key("quote") && text(out.quote) && eat('}');
    }
    bool levels(std::vector<BookLevel>& out) {
        if (!eat('[')) return false;
        // An empty list has to leave here, because the loop wants a level after the bracket and
        // after each comma. For the same reason a trailing comma is refused.
        if (eat(']')) return true;
        do {
            BookLevel& level = out.emplace_back();
            if (!(eat('{') && key("price") && decimal(level.price) && next_key("quantity") &&
                  decimal(level.quantity) && eat('}')))
                return false;
        } while (eat(','));
        return eat(']');
    }

    // The four variant readers begin with a comma because event() has already consumed the type
    // pair, and they leave the closing brace to record(). Keys are demanded in the order written,
    // so a missing, repeated or unknown key ends the scan.
    bool trade(TradePrint& t) {
        return next_key("symbol") && symbol(t.symbol) && next_key("price") && decimal(t.price) &&
               next_key("quantity") && decimal(t.quantity) && next_key("aggressor") && side(t.aggressor) &&
               next_key("timestamp") && i64(t.timestamp);
    }
    bool ticker(Ticker& t) {
        return next_key("symbol") && symbol(t.symbol) && next_key("last") && decimal(t.last) && next_key("bid") &&
               decimal(t.bid) && next_key("ask") && decimal(t.ask) && next_key("volume") && decimal(t.volume) &&
               next_key("timestamp") && i64(t.timestamp);
    }
    bool snapshot(OrderBookSnapshot& b) {
        return next_key("symbol") && symbol(b.symbol) && next_key("last_update_id") && u64(b.last_update_id) &&
               next_key("bids") && levels(b.bids) && next_key("asks") && levels(b.asks) && next_key("timestamp") &&
               i64(b.timestamp);
    }
    bool delta(BookDelta& d) {
        return next_key("symbol") && symbol(d.symbol) && next_key("first_update_id") && u64(d.first_update_id) &&
               next_key("final_update_id") && u64(d.final_update_id) && next_key("bids") && levels(d.bids) &&
               next_key("asks") && levels(d.asks) && next_key("timestamp") && i64(d.timestamp);
    }

    template <class R, class Read>
    bool record(Event& event, Read read) {
        // emplace replaces whatever the reused Event held, so the level lists start empty and no
        // field of the previous event carries over.
        R& r = event.value.emplace<R>();
        return (this->*read)(r) && eat('}');
    }

    bool event(Event& event) {
        std::string_view tag;
        if (!(eat('{') && key("type") && raw_text(tag))) return false;
        if (tag == "trade") return record<TradePrint>(event, &CanonicalScanner::trade);
        if (tag == "book_delta") return record<BookDelta>(event, &CanonicalScanner::delta);
        if (tag == "book_snapshot") return record<OrderBookSnapshot>(event, &CanonicalScanner::snapshot);
        if (tag == "ticker") return record<Ticker>(event, &CanonicalScanner::ticker);
        return false;
    }

private:
    const char* p_;
    const char* end_;
};

}  // namespace

std::optional<std::vector<MarketEvent>> read_canonical_events(std::string_view text) {
    CanonicalScanner in(text);
    std::vector<MarketEvent> events;
    if (!in.eat('[')) return std::nullopt;
    // No canonical event is shorter than this, so the list rarely grows; capacity that is
    // never touched costs address space only.
    events.reserve(text.size() / 96 + 1);
    // An empty array gives an empty vector, which is distinct from nullopt.
    if (!in.eat(']')) {
        // One Event serves the whole list: it is handed over on each turn and filled anew by the
        // next call of event().
        Event event;
        do {
            if (!in.event(event)) return std::nullopt;
            const Symbol& symbol = *event.symbol_ref();
            events.emplace_back(symbol, std::move(event));
        } while (in.eat(','));
        if (!in.eat(']')) return std::nullopt;
    }
    // Anything but whitespace after the closing bracket discards the events already read.
    if (!in.at_end()) return std::nullopt;
    return events;
}

}  // namespace tarvex::model::detail
