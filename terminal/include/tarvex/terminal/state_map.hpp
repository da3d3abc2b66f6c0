#pragma once
// The terminal's market states, keyed by (source id, market). Lookups go through a seeded hash
// index; every walk over the states goes in insertion order, so that everything built from all
// markets (references, the breadth cross-section) comes out the same in every run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tarvex/model/symbol.hpp"
#include "tarvex/terminal/symbol_state.hpp"

namespace tarvex::terminal {

struct StateEntry {
    uint32_t source = 0;
    model::Symbol symbol;
    SymbolState state;
    std::string market_text;  // "BASE/QUOTE", the key of the market's price in other markets' references
};

class StateMap {
public:
    StateMap();

    // The state of (source, symbol), or null.
    SymbolState* find(uint32_t source, const model::Symbol& symbol);
    const SymbolState* find(uint32_t source, const model::Symbol& symbol) const;

    // Inserts a state under a copy of the key (the key must be absent); returns the stored state.
    SymbolState& insert(uint32_t source, const model::Symbol& symbol, SymbolState&& state);
    // Replaces the state of an existing key in place, keeping its place in the order.
    void replace(StateEntry& entry, SymbolState&& state) { entry.state = std::move(state); }

    // Removes and releases the state of (source, symbol); false when there was none.
    bool erase(uint32_t source, const model::Symbol& symbol);
    // Removes and releases every state of a source.
    void erase_source(uint32_t source);
    void clear();

    size_t size() const { return entries_.size(); }
    // Changes whenever a state is inserted or removed, so that views over the set can be cached.
    uint64_t generation() const { return generation_; }
    bool empty() const { return entries_.empty(); }

    // Insertion order.
    template <class F>
    void for_each(F&& f) {
        for (auto& entry : entries_) f(*entry);
    }
    template <class F>
    void for_each(F&& f) const {
        for (const auto& entry : entries_) f(static_cast<const StateEntry&>(*entry));
    }

private:
    struct KeyView {
        uint32_t source;
        std::string_view base;
        std::string_view quote;
        friend bool operator==(const KeyView&, const KeyView&) = default;
    };
    struct KeyHash {
        size_t seed;
        size_t operator()(const KeyView& key) const;
    };

    static KeyView view_of(const StateEntry& entry) { return {entry.source, entry.symbol.base, entry.symbol.quote}; }

    // Entries live on the heap so that the index's views into their texts stay valid.
    std::vector<std::unique_ptr<StateEntry>> entries_;
    std::unordered_map<KeyView, StateEntry*, KeyHash> index_;
    uint64_t generation_ = 0;
};

}  // namespace tarvex::terminal
