// The terminal record: its release order and the operations every command handler shares.
#include "tarvex/terminal/terminal.hpp"

#include <algorithm>

#include "tarvex/indicators/catalogue.hpp"
#include "tarvex/terminal/frame_writer.hpp"

namespace tarvex::terminal {

Terminal::Terminal() = default;
Terminal::Terminal(Terminal&&) noexcept = default;
Terminal& Terminal::operator=(Terminal&&) noexcept = default;

Terminal::~Terminal() {
    // Sources go first: each closes its own connections and worker threads. Then the rest in
    // declaration order.
    sources.clear();
    states.clear();
    focus.reset();
    subscriptions.clear();
    indicators.clear();
    profiles.clear();
    bars.clear();
    recording.reset(std::nullopt);
    config = model::Config{};
    panels.clear();
}

Source* Terminal::find_source(uint32_t id) const {
    for (const SourceBox& source : sources)
        if (source->id() == id) return source.get();
    return nullptr;
}

SymbolState Terminal::new_state() const {
    auto state = SymbolState::create(indicators, profiles, bars, timeframe_ms);
    if (!state) throw InvariantViolation(std::string(SPECS_VALIDATED));
    return std::move(*state);
}

SymbolState& Terminal::state_for(uint32_t source, const model::Symbol& symbol) {
    if (SymbolState* state = states.find(source, symbol)) return *state;
    return states.insert(source, symbol, new_state());
}

void Terminal::set_focus(uint32_t source, const model::Symbol& symbol) { focus = Focus{source, symbol}; }

void Terminal::indicator_specs_changed() {
    needs_references_ = std::ranges::any_of(indicators, [](const auto& spec) { return spec.reference.has_value(); });
    needs_cross_section_ =
        std::ranges::any_of(indicators, [](const auto& spec) { return indicators::is_breadth_kind(spec.kind); });
}

std::string Terminal::write_frame() const {
    if (!focus) return write_frame_text({});
    // Every panel renders before anything is written.
    std::vector<PanelFrame> frames(panels.size());
    for (size_t i = 0; i < panels.size(); ++i) panels[i]->render(frames[i], *this, focus->source, focus->symbol);
    return write_frame_text(frames);
}

}  // namespace tarvex::terminal
