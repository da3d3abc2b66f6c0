// The hot stream messages read in one pass: spot matches and level2 changes make up nearly all
// of a spot stream's traffic, and building a whole JSON value for each costs more than the rest
// of the terminal's work on it. The scan takes the venue's usual form only: "type", "topic" and
// scalar members before "data", flat data whose read members each appear once, and level rows
// of texts. Anything else, and every field that would fail, goes to the general reader, which
// gives the same events and the exact failure texts.
#include "exchanges/kucoin/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/hot_scan.hpp"
#include "tarvex/exchanges/number_texts.hpp"

namespace tarvex::exchanges::kucoin {
namespace {

using model::BookLevel;

constexpr std::string_view match_prefix = "/market/match:";
constexpr std::string_view level2_prefix = "/market/level2:";

// Room for the levels of a usual change message at once, instead of growing to it.
constexpr size_t typical_levels = 16;

// A member read once; a second occurrence stops the scan (the general reader takes the last).
struct Once {
    bool seen = false;
    bool first() { return !seen && (seen = true); }
};

// The members of the object that comes next, each value read by `member(key)`.
template <class Member>
bool members(HotCursor& in, Member&& member) {
    if (!in.take('{')) return false;
    if (in.take('}')) return true;
    for (;;) {
        std::string_view key;
        if (!in.text(key) || !in.take(':') || !member(key)) return false;
        if (in.take(',')) continue;
        return in.take('}');
    }
}

// A scalar whose text or integer is wanted: `text` or `number` is set by what it is.
struct Scalar {
    std::optional<std::string_view> text;
    std::optional<int64_t> number;
};
bool scalar(HotCursor& in, Scalar& out) {
    if (in.at('"')) return in.text(out.text.emplace());
    if (in.at('t') || in.at('f') || in.at('n')) return in.skip_scalar();
    bool whole = false;
    if (!in.integer(out.number.emplace(), whole)) return false;
    if (!whole) out.number.reset();  // -0, a float to the general reader
    return true;
}

struct MatchData {
    Once price_seen, size_seen, side_seen, time_seen;
    std::string_view price, size, side;
    int64_t time = 0;
};

bool scan_match(HotCursor& in, MatchData& d) {
    return members(in, [&](std::string_view key) {
        if (key == "price") return d.price_seen.first() && in.text(d.price);
        if (key == "size") return d.size_seen.first() && in.text(d.size);
        if (key == "side") return d.side_seen.first() && in.text(d.side);
        if (key == "time") {
            // A time text is read as an integer of nanoseconds; any other value is 0.
            Scalar time;
            if (!d.time_seen.first() || !scalar(in, time)) return false;
            if (time.text) d.time = kucoin_nanos_to_ms(i64_text_or_zero(*time.text));
            return true;
        }
        return in.skip_scalar();
    });
}

struct Level2Data {
    Once changes_seen, bids_seen, asks_seen, start_seen, sequence_seen, time_seen;
    std::vector<BookLevel> bids, asks;
    uint64_t start = 0, sequence = 0;
    int64_t time = 0;
};

bool scan_levels(HotCursor& in, Once& once, std::vector<BookLevel>& out) {
    out.reserve(typical_levels);
    // Each row: price, size, then the change's own sequence.
    return once.first() && in.text_levels(out, true);
}

bool scan_level2(HotCursor& in, Level2Data& d) {
    return members(in, [&](std::string_view key) {
        if (key == "changes") {
            return d.changes_seen.first() && members(in, [&](std::string_view side) {
                       if (side == "bids") return scan_levels(in, d.bids_seen, d.bids);
                       if (side == "asks") return scan_levels(in, d.asks_seen, d.asks);
                       return in.skip_scalar();
                   });
        }
        Scalar value;
        // A non-negative integer, or a text of digits. Any other value loses the change, and the
        // general reader refuses it.
        const auto sequence = [&](Once& once, uint64_t& out) {
            if (!once.first() || !scalar(in, value)) return false;
            if (value.number && *value.number >= 0) {
                out = static_cast<uint64_t>(*value.number);
                return true;
            }
            if (!value.text) return false;
            auto number = parse_u64_text(*value.text);
            if (number) out = *number;
            return number.has_value();
        };
        if (key == "sequenceStart") return sequence(d.start_seen, d.start);
        if (key == "sequenceEnd") return sequence(d.sequence_seen, d.sequence);
        if (key == "time") {
            // An integer of milliseconds; the general reader refuses any other value.
            if (!d.time_seen.first() || !scalar(in, value) || !value.number) return false;
            d.time = *value.number;
            return true;
        }
        return in.skip_scalar();
    });
}

}  // namespace

std::optional<model::Event> kucoin_scan_hot_message(std::string_view text, const SymbolMap& symbols) {
    HotCursor in(text);
    in.skip_space();
    Once type_seen, topic_seen, data_seen;
    std::string_view type, topic;
    MatchData match;
    Level2Data level2;
    const bool read = members(in, [&](std::string_view key) {
        if (key == "type") return type_seen.first() && in.text(type);
        if (key == "topic") return topic_seen.first() && in.text(topic);
        if (key == "data") {
            // The topic tells how to read the data, so it must have come first.
            if (!data_seen.first() || !topic_seen.seen) return false;
            if (topic.starts_with(match_prefix)) return scan_match(in, match);
            if (topic.starts_with(level2_prefix)) return scan_level2(in, level2);
            return false;
        }
        return in.skip_scalar();
    });
    if (!read || !in.finished() || type != "message" || !data_seen.seen) return std::nullopt;
    const std::string_view venue_text = topic.substr(topic.rfind(':') + 1);
    if (topic.starts_with(match_prefix)) {
        if (!match.price_seen.seen || !match.size_seen.seen || (match.side != "buy" && match.side != "sell"))
            return std::nullopt;
        auto price = parse_decimal(match.price);
        auto size = parse_decimal(match.size);
        // A trade that cannot have happened goes to the general reader, which refuses it.
        if (!price || !size || impossible_trade(*price, *size)) return std::nullopt;
        const model::Side side = match.side == "buy" ? model::Side::Buy : model::Side::Sell;
        return model::Event{
            model::TradePrint{kucoin_resolve_symbol(symbols, venue_text), *price, *size, side, match.time}};
    }
    if (!level2.bids_seen.seen || !level2.asks_seen.seen) return std::nullopt;
    return model::Event{model::BookDelta{kucoin_resolve_symbol(symbols, venue_text), level2.start, level2.sequence,
                                         std::move(level2.bids), std::move(level2.asks), level2.time}};
}

}  // namespace tarvex::exchanges::kucoin
