#pragma once
// Building market symbols from venue and user texts, and finding them again from the texts a
// venue writes in its messages.
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/model/symbol.hpp"

namespace tarvex::exchanges {

// A symbol with the ASCII letters of both texts upper-cased; every other byte, non-ASCII
// characters included, stays as it is.
model::Symbol create_symbol(std::string_view base, std::string_view quote);

// A market text split at its first '-' or '/' ("btc-usdt" gives BTC and USDT; "A-B-C" gives A and
// B-C). `InvalidSymbol` with the whole text when there is no separator or a side is empty.
std::expected<model::Symbol, model::ExchangeError> split_symbol(std::string_view text);

// A one-word venue market split at its quote suffix, tried in the order USDT, USDC, EUR, BTC,
// ETH, USD (upper case only); the whole text as base and an empty quote when none fits.
model::Symbol split_by_quote_suffix(std::string_view text);

// From a venue's market text back to the adapter's symbol.
class SymbolMap {
public:
    // An empty map with a fresh seed.
    SymbolMap();

    // The symbol for a venue text, or none.
    const model::Symbol* find(std::string_view venue_text) const;
    size_t size() const { return map_.size(); }

private:
    friend SymbolMap symbol_map(const std::vector<std::pair<std::string, model::Symbol>>& pairs);

    // Hashing is seeded per map, so a venue cannot aim collisions at it.
    struct SeededHash {
        size_t seed;
        using is_transparent = void;
        size_t operator()(std::string_view text) const;
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    };
    std::unordered_map<std::string, model::Symbol, SeededHash, Equal> map_;
};

// Copies of the pairs; a later pair wins over an earlier one with the same venue text.
SymbolMap symbol_map(const std::vector<std::pair<std::string, model::Symbol>>& pairs);

// The markets an adapter has subscribed, under the venue texts they go by: the first registration
// of a text wins, and the lookup its polls decode with is rebuilt only after a market was added.
class VenueSymbols {
public:
    // Remembers `symbol` under `venue_text` unless that text is known already.
    void add(std::string venue_text, const model::Symbol& symbol);
    const std::vector<std::pair<std::string, model::Symbol>>& entries() const { return entries_; }
    const SymbolMap& lookup();

private:
    std::vector<std::pair<std::string, model::Symbol>> entries_;
    SymbolMap map_;
    bool stale_ = false;
};

// The market of a venue text in a stream message: a copy of the mapped symbol, or, for a text the
// map does not hold, the whole text (ASCII upper-cased) as base with an empty quote.
model::Symbol resolve_symbol(const SymbolMap& map, std::string_view venue_text);

}  // namespace tarvex::exchanges
