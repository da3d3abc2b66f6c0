// The hot stream messages read in one pass: trades and depth updates make up nearly all of the
// traffic, and building a whole JSON value for each costs about as much as the rest of the
// terminal's work on it. The scan takes the common form only: one flat object of one-letter
// keys (longer keys with scalar values are skipped), texts without escapes, integers, and the
// depth levels as arrays of two texts. Anything else, and every field that would fail, goes to
// the general reader, which gives the same events and the exact failure texts.
#include <array>

#include "exchanges/binance/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"

namespace tarvex::exchanges::binance {
namespace {

using model::BookLevel;

// Room for the levels of a usual update at once, instead of growing to it.
constexpr size_t typical_levels = 16;

struct ScannedValue {
    enum class Kind : uint8_t { Absent, Text, Unsigned, Negative, True, False, Null, Levels };
    Kind kind = Kind::Absent;
    std::string_view text;
    uint64_t magnitude = 0;  // of an integer
};

class HotScan {
public:
    explicit HotScan(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // The whole text as one flat object; false where the general reader must take over.
    bool object() {
        skip_space();
        if (!take('{')) return false;
        skip_space();
        if (take('}')) return finish();
        for (;;) {
            std::string_view key;
            if (!string(key)) return false;
            skip_space();
            if (!take(':')) return false;
            skip_space();
            if (!value(key)) return false;
            skip_space();
            if (take(',')) {
                skip_space();
                continue;
            }
            if (take('}')) return finish();
            return false;
        }
    }

    const ScannedValue& field(char key) const { return fields_[slot(key)]; }
    // Futures depth updates' "pu", the one longer key that is read.
    const ScannedValue& previous_final() const { return previous_final_; }
    std::vector<BookLevel>& levels(char key) { return key == 'b' ? bids_ : asks_; }

private:
    static size_t slot(char key) { return key >= 'a' ? static_cast<size_t>(key - 'a' + 26) : static_cast<size_t>(key - 'A'); }
    static bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    void skip_space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool take(char c) {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool finish() {
        skip_space();
        return p_ == end_;
    }

    // A text of plain ASCII without escapes or control characters.
    bool string(std::string_view& out) {
        if (!take('"')) return false;
        const char* start = p_;
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out = std::string_view(start, static_cast<size_t>(p_ - start));
                ++p_;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80) return false;
            ++p_;
        }
        return false;
    }

    // An integer of at most 18 digits with no fraction or exponent.
    bool integer(ScannedValue& out) {
        const bool negative = take('-');
        const char* start = p_;
        uint64_t magnitude = 0;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') magnitude = magnitude * 10 + static_cast<uint64_t>(*p_++ - '0');
        const auto digits = p_ - start;
        if (digits == 0 || digits > 18 || (digits > 1 && *start == '0')) return false;
        if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
        out.magnitude = magnitude;
        out.kind = negative ? ScannedValue::Kind::Negative : ScannedValue::Kind::Unsigned;
        return true;
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool scalar(ScannedValue& out) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '"': out.kind = ScannedValue::Kind::Text; return string(out.text);
            case 't': out.kind = ScannedValue::Kind::True; return literal("true");
            case 'f': out.kind = ScannedValue::Kind::False; return literal("false");
            case 'n': out.kind = ScannedValue::Kind::Null; return literal("null");
            default: return integer(out);
        }
    }

    // [["price","quantity"], ...], each level of exactly two texts.
    bool level_list(std::vector<BookLevel>& out) {
        ++p_;  // the opening bracket
        out.reserve(typical_levels);
        skip_space();
        if (take(']')) return true;
        for (;;) {
            std::string_view price, quantity;
            if (!take('[')) return false;
            skip_space();
            if (!string(price)) return false;
            skip_space();
            if (!take(',')) return false;
            skip_space();
            if (!string(quantity)) return false;
            skip_space();
            if (!take(']')) return false;
            auto p = parse_decimal(price);
            auto q = parse_decimal(quantity);
            // The general reader refuses a negative quantity, with its text.
            if (!p || !q || negative_quantity(*q)) return false;
            out.push_back(BookLevel{*p, *q});
            skip_space();
            if (take(',')) {
                skip_space();
                continue;
            }
            return take(']');
        }
    }

    bool value(std::string_view key) {
        if (key == "pu") {
            if (previous_final_.kind != ScannedValue::Kind::Absent) return false;  // a repeated key
            return scalar(previous_final_);
        }
        if (key.size() != 1 || !letter(key[0])) {
            ScannedValue skipped;
            return scalar(skipped);  // a longer key: only a scalar can be passed over here
        }
        ScannedValue& slot_value = fields_[slot(key[0])];
        if (slot_value.kind != ScannedValue::Kind::Absent) return false;  // a repeated key
        if (p_ < end_ && *p_ == '[') {
            if (key[0] != 'b' && key[0] != 'a') return false;
            slot_value.kind = ScannedValue::Kind::Levels;
            return level_list(levels(key[0]));
        }
        return scalar(slot_value);
    }

    const char* p_;
    const char* end_;
    std::array<ScannedValue, 52> fields_{};
    ScannedValue previous_final_;
    std::vector<BookLevel> bids_;
    std::vector<BookLevel> asks_;
};

int64_t scanned_time(const ScannedValue& v) {
    if (v.kind == ScannedValue::Kind::Unsigned) return static_cast<int64_t>(v.magnitude);
    if (v.kind == ScannedValue::Kind::Negative) return -static_cast<int64_t>(v.magnitude);
    return 0;
}

uint64_t scanned_update_id(const ScannedValue& v) {
    return v.kind == ScannedValue::Kind::Unsigned ? v.magnitude : 0;
}

}  // namespace

std::optional<model::Event> binance_scan_hot_message(std::string_view text, const SymbolMap& symbols,
                                                     std::optional<uint64_t>* previous) {
    HotScan scan(text);
    if (!scan.object()) return std::nullopt;
    const ScannedValue& kind = scan.field('e');
    const ScannedValue& pair = scan.field('s');
    if (kind.kind != ScannedValue::Kind::Text || pair.kind != ScannedValue::Kind::Text) return std::nullopt;
    if (kind.text == "trade") {
        const ScannedValue& price = scan.field('p');
        const ScannedValue& quantity = scan.field('q');
        if (price.kind != ScannedValue::Kind::Text || quantity.kind != ScannedValue::Kind::Text) return std::nullopt;
        auto p = parse_decimal(price.text);
        auto q = parse_decimal(quantity.text);
        if (!p || !q) return std::nullopt;
        const model::Side aggressor = scan.field('m').kind == ScannedValue::Kind::True ? model::Side::Sell : model::Side::Buy;
        return model::Event{
            model::TradePrint{resolve_symbol(symbols, pair.text), *p, *q, aggressor, scanned_time(scan.field('T'))}};
    }
    if (kind.text == "depthUpdate") {
        if (scan.field('b').kind != ScannedValue::Kind::Levels || scan.field('a').kind != ScannedValue::Kind::Levels)
            return std::nullopt;
        if (previous != nullptr && scan.previous_final().kind != ScannedValue::Kind::Absent)
            *previous = scanned_update_id(scan.previous_final());
        return model::Event{model::BookDelta{resolve_symbol(symbols, pair.text), scanned_update_id(scan.field('U')),
                                             scanned_update_id(scan.field('u')), std::move(scan.levels('b')),
                                             std::move(scan.levels('a')), scanned_time(scan.field('E'))}};
    }
    return std::nullopt;
}

}  // namespace tarvex::exchanges::binance
