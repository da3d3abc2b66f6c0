#pragma once
// The terminal: built from its configuration text, driven by command texts, answering each with
// the frame of its panels or a reply. It owns its sources, one market state per (source,
// market), its panels, its specification lists, its recording and its own copy of the
// configuration. Everything runs on the thread that created it.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/model/config.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/model/indicator_spec.hpp"
#include "tarvex/model/invariant_violation.hpp"
#include "tarvex/model/symbol.hpp"
#include "tarvex/model/terminal_error.hpp"
#include "tarvex/terminal/panel.hpp"
#include "tarvex/terminal/recording.hpp"
#include "tarvex/terminal/source.hpp"
#include "tarvex/terminal/state_map.hpp"
#include "tarvex/terminal/symbol_state.hpp"

namespace tarvex::terminal {

using TerminalError = tarvex::model::TerminalError;
using CommandResult = std::expected<std::string, TerminalError>;

using InvariantViolation = tarvex::model::InvariantViolation;

// The message of the one invariant every state builder relies on.
inline constexpr std::string_view SPECS_VALIDATED = "indicator specs are validated before they reach the state";

// The market the panels render.
struct Focus {
    uint32_t source = 0;
    model::Symbol symbol;
    friend bool operator==(const Focus&, const Focus&) = default;
};

// One tracked market of one source, kept in first-subscription order without duplicates.
struct Subscription {
    uint32_t source = 0;
    model::Symbol symbol;
    friend bool operator==(const Subscription&, const Subscription&) = default;
};

// A command's market text as a Symbol: split at the first '-' or '/', both parts upper-cased;
// Command "invalid symbol: {}" with the whole text when it cannot be split.
std::expected<model::Symbol, TerminalError> parse_command_symbol(std::string_view text);

class Terminal {
public:
    // Reads the configuration (every key optional), validates the indicator, profile and bar
    // specifications, builds the panels, then the sources in order, subscribing each live
    // source's market. On failure everything built so far is released.
    static std::expected<Terminal, TerminalError> create(std::string_view config_json);

    Terminal(Terminal&&) noexcept;
    Terminal& operator=(Terminal&&) noexcept;
    ~Terminal();

    // One command text in; the frame or a reply out. Nothing has changed when the text cannot
    // be read; a failing handler leaves what it had already changed.
    CommandResult command(std::string_view cmd_json);

    // --- the record, in release order -----------------------------------------------------
    std::vector<SourceBox> sources;  // in the order added; ids distinct
    StateMap states;
    std::optional<Focus> focus;
    std::vector<Subscription> subscriptions;
    // Every entry was accepted by the factory or the builders when it entered; change them
    // through the indicator commands, or call indicator_specs_changed() afterwards.
    std::vector<model::IndicatorSpec> indicators;
    std::vector<model::IndicatorSpec> profiles;
    std::vector<model::IndicatorSpec> bars;
    Recording recording;            // with its effective capacity; off without one
    model::Config config;           // the configuration as read, kept up to date by commands
    std::vector<PanelBox> panels;   // one per config.layout.panels entry, same order
    int64_t timeframe_ms = 60000;
    uint32_t next_source_id = 0;

    // --- operations the command handlers share --------------------------------------------
    // The first source with the id, or null.
    Source* find_source(uint32_t id) const;
    SymbolState* find_state(uint32_t source, const model::Symbol& symbol) { return states.find(source, symbol); }
    const SymbolState* find_state(uint32_t source, const model::Symbol& symbol) const {
        return states.find(source, symbol);
    }
    // A fresh state from the terminal's lists and timeframe; a refusal is an InvariantViolation.
    SymbolState new_state() const;
    // The state of (source, symbol), created fresh when missing.
    SymbolState& state_for(uint32_t source, const model::Symbol& symbol);

    void set_focus(uint32_t source, const model::Symbol& symbol);

    // One market event of (source, symbol): finds or creates the state and applies the event;
    // a trade feeds the market's tracked objects. `restrict_source` limits the references to one
    // source's markets (a seek's re-feed). Never fails.
    void apply_event(uint32_t source, const model::Symbol& symbol, const model::Event& event,
                     std::optional<uint32_t> restrict_source = std::nullopt);

    // {"panels":[...]} for the focused market; {"panels":[]} without a focus.
    std::string write_frame() const;

    // Recomputes what the indicator list asks of every event (references, a cross-section).
    void indicator_specs_changed();

    // Defined with the sources: subscribing a market of a source (state, backfill, focus) and
    // dropping it again.
    std::expected<void, TerminalError> subscribe(uint32_t source, const model::Symbol& symbol);
    void unsubscribe(uint32_t source, const model::Symbol& symbol);

private:
    Terminal();

    // Both are views of the scratch buffers below, valid until the next call.
    indicators::ReferencePrices build_references(std::optional<uint32_t> restrict_source);
    std::optional<indicators::CrossSection> build_cross_section(int64_t timestamp);

    bool needs_references_ = false;
    bool needs_cross_section_ = false;
    // The states ordered by market text, then by insertion, rebuilt when the set of states changes.
    struct OrderedEntry {
        const StateEntry* entry;
        size_t order;  // place in insertion order
    };
    std::vector<OrderedEntry> by_market_text_;
    uint64_t by_market_text_generation_ = ~uint64_t{0};
    // Reused by every trade's input record, so that feeding allocates nothing.
    std::vector<indicators::ReferencePrice> reference_scratch_;
    std::vector<indicators::CrossSectionRow> cross_section_scratch_;
};

}  // namespace tarvex::terminal
