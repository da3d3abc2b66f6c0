/*
 * Converts between venue symbol texts and base/quote pairs. Texts are either split directly, at a
 * separator or a known quote suffix, or looked up in a SymbolMap whose hash is seeded per map.
 * VenueSymbols collects pairs and rebuilds its map only when a lookup follows an addition.
 */
#include "tarvex/exchanges/symbols.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

namespace tarvex::exchanges {

namespace {

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The generator is seeded once per thread and needs no lock; each call draws the next number, so
// maps made on one thread start from different draws.
size_t random_seed() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    return static_cast<size_t>(generator());
}

}  // namespace

model::Symbol create_symbol(std::string_view base, std::string_view quote) {
    return model::Symbol{upper_ascii(base), upper_ascii(quote)};
}

// Splits at the first '-' or '/', so "btc-usdt" gives BTC and USDT, and "a-b-c" gives A and B-C.
// Both sides must be non-empty: "-usd" and "btc/" are errors.
std::expected<model::Symbol, model::ExchangeError> split_symbol(std::string_view text) {
    const size_t at = text.find_first_of("-/");
    if (at == std::string_view::npos || at == 0 || at + 1 == text.size())
        return std::unexpected(model::ExchangeError::invalid_symbol(std::string(text)));
    return create_symbol(text.substr(0, at), text.substr(at + 1));
}

// "BTCUSDT" gives BTC and USDT. The match is case-sensitive and needs something before the suffix,
// so "btcusdt" and "USDT" become a base with an empty quote.
model::Symbol split_by_quote_suffix(std::string_view text) {
    constexpr std::array<std::string_view, 6> suffixes = {"USDT", "USDC", "EUR", "BTC", "ETH", "USD"};
    for (std::string_view suffix : suffixes)
        if (text.size() > suffix.size() && text.ends_with(suffix))
            return create_symbol(text.substr(0, text.size() - suffix.size()), suffix);
    return create_symbol(text, "");
}

size_t SymbolMap::SeededHash::operator()(std::string_view text) const {
    // FNV-1a started from the map's seed, then a final avalanche: which texts collide depends on
    // the seed, not on the texts alone.
    uint64_t h = 0xcbf29ce484222325ULL ^ seed;
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ULL;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

SymbolMap::SymbolMap() : map_(0, SeededHash{random_seed()}) {}

const model::Symbol* SymbolMap::find(std::string_view venue_text) const {
    const auto it = map_.find(venue_text);
    return it == map_.end() ? nullptr : &it->second;
}

SymbolMap symbol_map(const std::vector<std::pair<std::string, model::Symbol>>& pairs) {
    SymbolMap out;
    out.map_.reserve(pairs.size());
    // A venue text listed twice keeps its last symbol.
    for (const auto& [venue_text, symbol] : pairs) out.map_.insert_or_assign(venue_text, symbol);
    return out;
}

// Never fails: an unknown text becomes the base, in upper case, with an empty quote.
model::Symbol resolve_symbol(const SymbolMap& map, std::string_view venue_text) {
    if (const model::Symbol* known = map.find(venue_text)) return *known;
    return create_symbol(venue_text, "");
}

// The first symbol added for a venue text wins and repeats are ignored, which also spares a
// rebuild. The check scans every entry.
void VenueSymbols::add(std::string venue_text, const model::Symbol& symbol) {
    if (std::ranges::any_of(entries_, [&](const auto& entry) { return entry.first == venue_text; })) return;
    entries_.emplace_back(std::move(venue_text), symbol);
    stale_ = true;
}

const SymbolMap& VenueSymbols::lookup() {
    if (stale_) {
        // Replaces the map's contents, so symbol pointers obtained from an earlier lookup must not
        // be kept across an add and the next lookup.
        map_ = symbol_map(entries_);
        stale_ = false;
    }
    return map_;
}

}  // namespace tarvex::exchanges
