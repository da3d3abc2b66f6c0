// The commands that act on the focus, the tracked indicators, the timeframe, the recording
// switch and the panel layout. Each checks everything before it changes anything.
#include <algorithm>
#include <string>

#include "commands.hpp"
#include "tarvex/indicators/factory.hpp"
#include "tarvex/indicators/tracked.hpp"

namespace tarvex::terminal::commands {
namespace {

bool has_label(const model::IndicatorSpec& spec, std::string_view label) {
    return indicators::indicator_label(spec) == label;
}

TerminalError no_panel_at(uint64_t index, size_t count) {
    return TerminalError::command("no panel at " + std::to_string(index) + ": the layout has " +
                                  std::to_string(count));
}

}  // namespace

CommandResult set_focus(Terminal& terminal, const Command::SetFocus& command) {
    auto symbol = parse_command_symbol(command.symbol);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    // Neither the source nor the market need exist: panels render the market as they find it.
    terminal.set_focus(command.source, *symbol);
    return terminal.write_frame();
}

CommandResult add_indicator(Terminal& terminal, const Command::AddIndicator& command) {
    const model::IndicatorSpec& spec = command.spec;
    const std::string label = indicators::indicator_label(spec);
    if (std::ranges::any_of(terminal.indicators, [&](const auto& tracked) { return has_label(tracked, label); }))
        return std::unexpected(TerminalError::config("indicator already tracked: " + label));
    const std::optional<std::string_view> reference =
        spec.reference ? std::optional<std::string_view>(*spec.reference) : std::nullopt;
    if (auto checked = indicators::create_indicator(spec.kind, spec.params, reference); !checked)
        return std::unexpected(std::move(checked.error()));

    // Every market gains a fresh instance at the end of its list; no past input is replayed. All
    // instances and all room for them are made before any list changes, so that running out of
    // memory on a later market (a long window on many markets) leaves no instance behind on the
    // earlier ones: the command then fails with nothing added.
    std::vector<indicators::TrackedIndicator> instances;
    instances.reserve(terminal.states.size());
    terminal.states.for_each([&](StateEntry& entry) {
        auto tracked = indicators::build_tracked_indicator(spec);
        if (!tracked) throw InvariantViolation(std::string(SPECS_VALIDATED));
        instances.push_back(std::move(*tracked));
        entry.state.indicators.reserve(entry.state.indicators.size() + 1);
    });
    terminal.indicators.reserve(terminal.indicators.size() + 1);
    terminal.config.indicators.reserve(terminal.config.indicators.size() + 1);
    model::IndicatorSpec kept = spec;
    model::IndicatorSpec configured = spec;

    // From here nothing allocates.
    auto next = instances.begin();
    terminal.states.for_each([&](StateEntry& entry) { entry.state.indicators.push_back(std::move(*next++)); });
    terminal.indicators.push_back(std::move(kept));
    terminal.config.indicators.push_back(std::move(configured));
    terminal.indicator_specs_changed();
    return terminal.write_frame();
}

CommandResult remove_indicator(Terminal& terminal, const Command::RemoveIndicator& command) {
    const std::string& label = command.label;
    auto labelled = [&](const model::IndicatorSpec& spec) { return has_label(spec, label); };
    if (std::ranges::none_of(terminal.indicators, labelled))
        return std::unexpected(TerminalError::command("no such indicator: " + label));
    std::erase_if(terminal.indicators, labelled);
    terminal.states.for_each([&](StateEntry& entry) {
        std::erase_if(entry.state.indicators, [&](const auto& tracked) { return tracked.label == label; });
    });
    std::erase_if(terminal.config.indicators, labelled);
    terminal.indicator_specs_changed();
    return terminal.write_frame();
}

CommandResult set_timeframe(Terminal& terminal, const Command::SetTimeframe& command) {
    terminal.timeframe_ms = command.timeframe;
    terminal.states.for_each([&](StateEntry& entry) {
        SymbolState& state = entry.state;
        auto rebuilt = indicators::build_tracked_indicators(terminal.indicators);
        if (!rebuilt) throw InvariantViolation(std::string(SPECS_VALIDATED));
        // Candles and indicators restart; quotes, book, tape, footprint, prices, breadth,
        // derivatives, profiles and bar streams stay.
        state.forming.reset();
        state.timeframe_ms = command.timeframe;
        state.indicators = std::move(*rebuilt);
        state.candles.clear();
    });
    terminal.config.timeframe = command.timeframe;
    return terminal.write_frame();
}

CommandResult set_recording(Terminal& terminal, const Command::SetRecording& command) {
    terminal.recording.reset(command.capacity);  // a new, empty recording, even at the same capacity
    terminal.config.record = command.capacity;   // the raw value, unclamped
    return terminal.write_frame();
}

CommandResult add_panel(Terminal& terminal, const Command::AddPanel& command) {
    terminal.panels.push_back(build_panel(command.spec));
    terminal.config.layout.panels.push_back(command.spec);
    return terminal.write_frame();
}

CommandResult remove_panel(Terminal& terminal, const Command::RemovePanel& command) {
    if (command.index >= terminal.panels.size())
        return std::unexpected(no_panel_at(command.index, terminal.panels.size()));
    const auto at = static_cast<std::ptrdiff_t>(command.index);
    terminal.panels.erase(terminal.panels.begin() + at);
    terminal.config.layout.panels.erase(terminal.config.layout.panels.begin() + at);
    return terminal.write_frame();
}

CommandResult move_panel(Terminal& terminal, const Command::MovePanel& command) {
    auto& specs = terminal.config.layout.panels;
    if (command.index >= specs.size()) return std::unexpected(no_panel_at(command.index, terminal.panels.size()));
    // Panels hold no rectangle: only the configuration copy changes.
    specs[static_cast<size_t>(command.index)].rect = command.rect;
    return terminal.write_frame();
}

}  // namespace tarvex::terminal::commands
