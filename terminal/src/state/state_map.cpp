/*
 * Holds market states under source and symbol in two containers that change together: entries_
 * owns the heap entries in insertion order, and index_ maps a key to its entry for find. An entry
 * keeps its address until it is erased, so a reference to its state survives later inserts.
 * generation_ moves on when entries come or go, which tells a cache of entry pointers, such as the
 * terminal's sorted market list, to rebuild.
 */
#include "tarvex/terminal/state_map.hpp"

#include "tarvex/terminal/panel.hpp"

#include <algorithm>
#include <random>

namespace tarvex::terminal {

StateMap::StateMap() : index_(0, KeyHash{std::random_device{}()}) {}

size_t StateMap::KeyHash::operator()(const KeyView& key) const {
    const std::hash<std::string_view> text;
    size_t h = seed ^ (key.source * 0x9E3779B97F4A7C15ull);
    h ^= text(key.base) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= text(key.quote) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

SymbolState* StateMap::find(uint32_t source, const model::Symbol& symbol) {
    const auto it = index_.find(KeyView{source, symbol.base, symbol.quote});
    return it == index_.end() ? nullptr : &it->second->state;
}

const SymbolState* StateMap::find(uint32_t source, const model::Symbol& symbol) const {
    const auto it = index_.find(KeyView{source, symbol.base, symbol.quote});
    return it == index_.end() ? nullptr : &it->second->state;
}

SymbolState& StateMap::insert(uint32_t source, const model::Symbol& symbol, SymbolState&& state) {
    auto entry = std::make_unique<StateEntry>(StateEntry{source, symbol, std::move(state), symbol_text(symbol)});
    ++generation_;
    StateEntry* stored = entry.get();
    entries_.push_back(std::move(entry));
    // emplace keeps an existing key, so the caller must look first, as state_for does.
    index_.emplace(view_of(*stored), stored);
    return stored->state;
}

bool StateMap::erase(uint32_t source, const model::Symbol& symbol) {
    const auto it = index_.find(KeyView{source, symbol.base, symbol.quote});
    if (it == index_.end()) return false;
    const StateEntry* target = it->second;
    // The index goes first, because its key views text owned by the entry.
    index_.erase(it);
    std::erase_if(entries_, [&](const auto& entry) { return entry.get() == target; });
    ++generation_;
    return true;
}

void StateMap::erase_source(uint32_t source) {
    std::erase_if(index_, [&](const auto& item) { return item.first.source == source; });
    std::erase_if(entries_, [&](const auto& entry) { return entry->source == source; });
    ++generation_;
}

void StateMap::clear() {
    index_.clear();
    entries_.clear();
    ++generation_;
}

}  // namespace tarvex::terminal
