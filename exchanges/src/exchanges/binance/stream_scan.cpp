// The hot stream messages read in one pass: trades, depth updates and USD-M book tickers make up
// nearly all of the traffic, and building a whole JSON value for each costs about as much as the
// rest of the terminal's work on it. The scan takes the common form only: one flat object of
// one-letter keys (longer keys with scalar values are skipped), texts without escapes, integers,
// and the depth levels as arrays of two texts. Anything else, and every field that would fail,
// goes to the general reader, which gives the same events and the exact failure texts.
#include <array>

#include "exchanges/binance/adapter.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/hot_scan.hpp"

namespace tarvex::exchanges::binance {
namespace {

using model::BookLevel;

// Room for the levels of a usual update at once, instead of growing to it.
constexpr size_t typical_levels = 16;

// One member's scalar, as far as the events read it.
struct Scalar {
    std::string_view text;
    int64_t integer = 0;
    bool is_text = false;
    bool is_integer = false;
    bool is_true = false;
};

class BinanceScan {
public:
    explicit BinanceScan(std::string_view text) : in_(text) {}

    // The whole text as one flat object; false where the general reader must take over.
    bool run() {
        in_.skip_space();
        return in_.members([this](std::string_view key) { return member(key); }) && in_.finished();
    }

    const Scalar& field(char key) const { return fields_[slot(key)]; }
    bool seen(char key) const { return seen_[slot(key)].seen; }
    bool levels_read(char key) const { return (key == 'b' ? bids_read_ : asks_read_); }
    std::vector<BookLevel>& levels(char key) { return key == 'b' ? bids_ : asks_; }
    // Futures depth updates' "pu", the one longer key that is read.
    const ScanOnce& previous_final_seen() const { return previous_final_seen_; }
    const Scalar& previous_final() const { return previous_final_; }

private:
    static bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static size_t slot(char key) {
        return key >= 'a' ? static_cast<size_t>(key - 'a' + 26) : static_cast<size_t>(key - 'A');
    }

    // A text, an integer, true, false or null; what the events read of it is kept.
    bool scalar(Scalar& out) {
        if (in_.at('"')) return out.is_text = in_.text(out.text);
        if (in_.at('t')) return out.is_true = in_.skip_scalar();
        if (in_.at('f') || in_.at('n')) return in_.skip_scalar();
        return in_.integer(out.integer, out.is_integer);
    }

    bool member(std::string_view key) {
        // The general reader takes the event from "data" wherever the key stands.
        if (key == "data") return false;
        if (key == "pu") return previous_final_seen_.first() && scalar(previous_final_);
        if (key.size() != 1 || !letter(key[0])) return in_.skip_scalar();  // only a scalar is passed over
        const size_t at = slot(key[0]);
        if (!seen_[at].first()) return false;  // the general reader takes the last of a repeated key
        if (in_.at('[')) {
            if (key[0] != 'b' && key[0] != 'a') return false;
            (key[0] == 'b' ? bids_read_ : asks_read_) = true;
            std::vector<BookLevel>& out = levels(key[0]);
            out.reserve(typical_levels);
            return in_.text_levels(out);
        }
        return scalar(fields_[at]);
    }

    HotCursor in_;
    std::array<ScanOnce, 52> seen_{};
    std::array<Scalar, 52> fields_{};
    ScanOnce previous_final_seen_;
    Scalar previous_final_;
    bool bids_read_ = false;
    bool asks_read_ = false;
    std::vector<BookLevel> bids_;
    std::vector<BookLevel> asks_;
};

// Milliseconds: an integer as it is, anything else 0.
int64_t scanned_time(const Scalar& v) { return v.is_integer ? v.integer : 0; }

// A non-negative integer, anything else 0.
uint64_t scanned_update_id(const Scalar& v) {
    return v.is_integer && v.integer > 0 ? static_cast<uint64_t>(v.integer) : 0;
}

// Whether a depth update's id member, where it stands, is one the general reader reads; it
// refuses the update over any other.
bool readable_update_id(bool seen, const Scalar& v) { return !seen || (v.is_integer && v.integer >= 0); }

// A USD-M book ticker, which comes as often as its market's best prices change, as trades do.
void scan_book_ticker(const BinanceScan& scan, const SymbolMap& symbols, std::optional<BinanceTickerHalf>& ticker) {
    const Scalar& bid = scan.field('b');
    const Scalar& ask = scan.field('a');
    if (!bid.is_text || !ask.is_text) return;
    auto b = parse_decimal(bid.text);
    auto a = parse_decimal(ask.text);
    if (b && a) ticker = BinanceBookTicker{resolve_symbol(symbols, scan.field('s').text), *b, *a};
}

}  // namespace

std::optional<model::Event> binance_scan_hot_message(std::string_view text, const SymbolMap& symbols,
                                                     std::optional<uint64_t>* previous,
                                                     std::optional<BinanceTickerHalf>* ticker) {
    BinanceScan scan(text);
    if (!scan.run()) return std::nullopt;
    const Scalar& kind = scan.field('e');
    const Scalar& pair = scan.field('s');
    if (!kind.is_text || !pair.is_text) return std::nullopt;
    if (kind.text == "trade") {
        const Scalar& price = scan.field('p');
        const Scalar& quantity = scan.field('q');
        if (!price.is_text || !quantity.is_text) return std::nullopt;
        auto p = parse_decimal(price.text);
        auto q = parse_decimal(quantity.text);
        // A trade that cannot have happened is the general reader's to refuse.
        if (!p || !q || impossible_trade(*p, *q)) return std::nullopt;
        // The buyer was the maker: the seller took liquidity.
        const model::Side aggressor = scan.field('m').is_true ? model::Side::Sell : model::Side::Buy;
        return model::Event{
            model::TradePrint{resolve_symbol(symbols, pair.text), *p, *q, aggressor, scanned_time(scan.field('T'))}};
    }
    if (kind.text == "depthUpdate") {
        if (!scan.levels_read('b') || !scan.levels_read('a')) return std::nullopt;
        // An id or time that does not read loses the update: the general reader refuses it.
        if (!readable_update_id(scan.seen('U'), scan.field('U')) || !readable_update_id(scan.seen('u'), scan.field('u')) ||
            !readable_update_id(scan.previous_final_seen().seen, scan.previous_final()) ||
            (scan.seen('E') && !scan.field('E').is_integer))
            return std::nullopt;
        if (previous != nullptr && scan.previous_final_seen().seen)
            *previous = scanned_update_id(scan.previous_final());
        return model::Event{model::BookDelta{resolve_symbol(symbols, pair.text), scanned_update_id(scan.field('U')),
                                             scanned_update_id(scan.field('u')), std::move(scan.levels('b')),
                                             std::move(scan.levels('a')), scanned_time(scan.field('E'))}};
    }
    if (ticker != nullptr && kind.text == "bookTicker") scan_book_ticker(scan, symbols, *ticker);
    return std::nullopt;
}

}  // namespace tarvex::exchanges::binance
