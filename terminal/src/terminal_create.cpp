// Building a terminal from its configuration text.
#include "tarvex/indicators/bar_builder.hpp"
#include "tarvex/indicators/profile.hpp"
#include "tarvex/indicators/tracked.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/terminal/terminal.hpp"

namespace tarvex::terminal {
namespace {

// Builds the three lists and releases them at once: only the refusal matters here.
std::expected<void, TerminalError> validate_specs(const model::Config& config) {
    if (auto built = indicators::build_tracked_indicators(config.indicators); !built)
        return std::unexpected(std::move(built.error()));
    if (auto built = indicators::build_tracked_profiles(config.profiles); !built) return std::unexpected(std::move(built.error()));
    if (auto built = indicators::build_tracked_bars(config.bars); !built) return std::unexpected(std::move(built.error()));
    return {};
}

}  // namespace

std::expected<Terminal, TerminalError> Terminal::create(std::string_view config_json) {
    auto read = model::Config::from_json(config_json);
    if (!read) return std::unexpected(TerminalError::config(read.error().display()));
    model::Config& config = *read;
    if (auto valid = validate_specs(config); !valid) return std::unexpected(std::move(valid.error()));

    // Whatever fails from here on releases the terminal, and with it everything built so far.
    Terminal terminal;
    terminal.indicators = config.indicators;
    terminal.profiles = config.profiles;
    terminal.bars = config.bars;
    terminal.indicator_specs_changed();
    terminal.recording.reset(config.record);
    terminal.timeframe_ms = config.timeframe;
    terminal.config = config;
    terminal.panels.reserve(config.layout.panels.size());
    for (const model::PanelSpec& spec : config.layout.panels) terminal.panels.push_back(build_panel(spec));

    for (const model::SourceSpec& spec : config.sources) {
        const uint32_t id = terminal.next_source_id++;
        auto source = build_source(id, spec);
        if (!source) return std::unexpected(std::move(source.error()));
        terminal.sources.push_back(std::move(*source));
        // A live source subscribes its own market right away; the other kinds wait for events.
        if (const auto* live = std::get_if<model::SourceSpec::Live>(&spec.value)) {
            auto symbol = exchanges::split_symbol(live->symbol);
            if (!symbol) return std::unexpected(TerminalError::source(symbol.error().to_string()));
            if (auto subscribed = terminal.subscribe(id, *symbol); !subscribed)
                return std::unexpected(std::move(subscribed.error()));
        }
    }
    return terminal;
}

}  // namespace tarvex::terminal
