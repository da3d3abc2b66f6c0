// The venue's book as its "books" messages build it, and what each message carries to check it by:
// the venue's numbering of the book's updates, and (where the venue sends one) the checksum, the
// CRC32 of the best levels of both sides interleaved, with the venue's own digits. A level is
// kept as a decimal at the scale it was read with, which writes back exactly the plain texts the
// venue sends ("0.0500", "26275.0").
#include <zlib.h>

#include <algorithm>
#include <ranges>

#include "exchanges/bitget/adapter.hpp"
#include "tarvex/exchanges/depth_levels.hpp"

namespace tarvex::exchanges::bitget {
namespace {

using model::BookLevel;
using model::Decimal;

// Either side's order from its worst level to its best: bids rise, asks fall.
bool worse(const Decimal& a, const Decimal& b, bool bids) { return bids ? a < b : a > b; }

// One level into a side held worst first: a zero size removes its price, any other replaces the
// level of its price (with the digits of the latest message) or takes its place in the order.
void set_level(std::vector<BookLevel>& side, const BookLevel& level, bool bids) {
    const auto at = std::ranges::lower_bound(
        side, level.price, [bids](const Decimal& a, const Decimal& b) { return worse(a, b, bids); }, &BookLevel::price);
    const bool same = at != side.end() && at->price == level.price;
    if (level.quantity.is_zero()) {
        if (same) side.erase(at);
    } else if (same) {
        *at = level;
    } else {
        side.insert(at, level);
    }
}

// A whole side, sent best first, held worst first. The venue sends it in order, so it is taken as
// it is; a side out of order or with a price twice is laid level by level, the later one winning.
void replace_side(std::vector<BookLevel>& side, const std::vector<BookLevel>& levels, bool bids) {
    side.assign(levels.rbegin(), levels.rend());
    const auto out_of_order = [bids](const BookLevel& a, const BookLevel& b) { return !worse(a.price, b.price, bids); };
    if (std::ranges::adjacent_find(side, out_of_order) == side.end()) return;
    side.clear();
    for (const BookLevel& level : levels) set_level(side, level, bids);
}

// `bids` and `asks` are random-access ranges of levels, best first.
template <class Bids, class Asks>
void write_checksum_text(const Bids& bids, const Asks& asks, std::string& text) {
    text.clear();
    const auto add = [&text](const BookLevel& level) {
        if (!text.empty()) text += ':';
        level.price.append_to(text);
        text += ':';
        level.quantity.append_to(text);
    };
    const size_t depth = std::min(std::max(std::ranges::size(bids), std::ranges::size(asks)), checksum_depth);
    for (size_t i = 0; i < depth; ++i) {
        if (i < std::ranges::size(bids)) add(bids[i]);
        if (i < std::ranges::size(asks)) add(asks[i]);
    }
}

int32_t crc_of(const std::string& text) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

}  // namespace

int32_t bitget_book_checksum(std::span<const BookLevel> bids, std::span<const BookLevel> asks, std::string& text) {
    write_checksum_text(bids, asks, text);
    return crc_of(text);
}

void BitgetKeptBook::replace(const model::OrderBookSnapshot& snapshot, const BookRowCheck& row) {
    snapshot_taken = after_snapshot = true;
    last_seq = row.seq;
    if (row.checksum) keep_levels();
    if (!levels_kept) return;
    replace_side(bids, snapshot.bids, true);
    replace_side(asks, snapshot.asks, false);
}

bool BitgetKeptBook::follows(const BookRowCheck& row) {
    if (!snapshot_taken) return false;
    bool next = true;
    if (row.pseq) {
        // A "pseq" 0 on an update: the venue has begun its numbering afresh, and what changed
        // meanwhile is not known. One without a "seq" leaves the next update nothing to follow.
        next = *row.pseq != 0 && row.seq &&
               (!last_seq || (after_snapshot ? *row.pseq <= *last_seq && *last_seq <= *row.seq : *row.pseq == *last_seq));
    } else if (row.seq && last_seq) {
        next = *row.seq > *last_seq;  // a repeat or a step back is out of order
    }
    if (!next) return false;
    after_snapshot = false;
    // A row without a "seq" says nothing of the next one's place.
    last_seq = row.seq;
    return true;
}

void BitgetKeptBook::apply(const model::BookDelta& delta) {
    if (!levels_kept) return;
    for (const BookLevel& level : delta.bids) set_level(bids, level, true);
    for (const BookLevel& level : delta.asks) set_level(asks, level, false);
}

bool BitgetKeptBook::matches(int32_t venue_checksum, std::string& text) {
    if (levels_kept) return checksum(text) == venue_checksum;
    keep_levels();
    return false;
}

void BitgetKeptBook::keep_levels() {
    if (levels_kept) return;
    levels_kept = true;
    bids.reserve(kept_side_room);
    asks.reserve(kept_side_room);
}

int32_t BitgetKeptBook::checksum(std::string& text) const {
    write_checksum_text(std::views::reverse(bids), std::views::reverse(asks), text);
    return crc_of(text);
}

model::Event bitget_book_event(const model::Symbol& symbol, bool snapshot, BitgetBookRow&& row) {
    const uint64_t id = row.check.seq.value_or(row.ts);
    const int64_t time = row.ts <= uint64_t{INT64_MAX} ? static_cast<int64_t>(row.ts) : 0;
    if (snapshot) {
        model::OrderBookSnapshot book{symbol, id, std::move(row.bids), std::move(row.asks), time};
        drop_empty_levels(book);
        return model::Event{std::move(book)};
    }
    return model::Event{model::BookDelta{symbol, id, id, std::move(row.bids), std::move(row.asks), time}};
}

}  // namespace tarvex::exchanges::bitget
