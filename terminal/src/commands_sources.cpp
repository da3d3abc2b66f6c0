// The commands that drive sources (subscriptions with their candle backfill, Tick, adding,
// removing and seeking sources, feeding events and derivatives values) and the three
// informational replies.
#include <algorithm>
#include <cmath>
#include <string>

#include "commands.hpp"
#include "replies.hpp"

namespace tarvex::terminal {
namespace {

constexpr int64_t MS_PER_DAY = 86'400'000;
constexpr int64_t MS_PER_HOUR = 3'600'000;
constexpr int64_t MS_PER_MINUTE = 60'000;

// The candle width a source is asked to backfill: whole days, else hours, else minutes, else the
// whole seconds (the remainder dropped).
std::string backfill_interval(int64_t timeframe_ms) {
    const auto count_of = [](int64_t n, char unit) { return std::to_string(n) + unit; };
    if (timeframe_ms % MS_PER_DAY == 0) return count_of(timeframe_ms / MS_PER_DAY, 'd');
    if (timeframe_ms % MS_PER_HOUR == 0) return count_of(timeframe_ms / MS_PER_HOUR, 'h');
    if (timeframe_ms % MS_PER_MINUTE == 0) return count_of(timeframe_ms / MS_PER_MINUTE, 'm');
    return count_of(timeframe_ms / 1000, 's');
}

// After the focused market or source went away: the first remaining subscription, or none.
void refocus_on_first_subscription(Terminal& terminal) {
    if (terminal.subscriptions.empty()) {
        terminal.focus.reset();
        return;
    }
    const Subscription& first = terminal.subscriptions.front();
    terminal.set_focus(first.source, first.symbol);
}

std::string source_text(uint32_t id, std::string_view before, std::string_view after) {
    std::string text(before);
    text += std::to_string(id);
    text += after;
    return text;
}

// A finite value replaces the stored one; absent or non-finite ones leave it.
void replace_when_finite(double& stored, const std::optional<double>& given) {
    if (given && std::isfinite(*given)) stored = *given;
}

// Liquidations accumulate; negative and non-finite amounts are ignored (-0 adds nothing).
void add_when_not_negative(double& sum, const std::optional<double>& given) {
    if (given && std::isfinite(*given) && *given >= 0.0) sum += *given;
}

}  // namespace

std::expected<void, TerminalError> Terminal::subscribe(uint32_t source_id, const model::Symbol& symbol) {
    Source* source = find_source(source_id);
    if (!source) return std::unexpected(TerminalError::unknown_source(source_id));
    if (auto subscribed = source->subscribe(symbol); !subscribed) return subscribed;

    const Subscription entry{source_id, symbol};
    if (std::ranges::find(subscriptions, entry) == subscriptions.end()) subscriptions.push_back(entry);

    // An existing state (subscribed before, or made by an earlier event) stays as it is and
    // gets no backfill.
    if (!find_state(source_id, symbol)) {
        SymbolState& state = states.insert(source_id, symbol, new_state());
        if (config.backfill > 0) {
            // A failed fetch is an empty list inside the source, and leaves no trace here.
            const std::vector<model::Candle> candles =
                find_source(source_id)->backfill(symbol, backfill_interval(config.timeframe), config.backfill);
            if (!candles.empty()) state.backfill(candles);
        }
    }

    if (!focus) set_focus(source_id, symbol);
    return {};
}

void Terminal::unsubscribe(uint32_t source_id, const model::Symbol& symbol) {
    if (Source* source = find_source(source_id)) source->unsubscribe(symbol);
    std::erase(subscriptions, Subscription{source_id, symbol});
    states.erase(source_id, symbol);
    if (focus && focus->source == source_id && focus->symbol == symbol) refocus_on_first_subscription(*this);
}

namespace commands {

CommandResult tick(Terminal& terminal) {
    // Every source is drained before anything is applied, in the order the sources were added.
    std::vector<MarketEvent> items;
    std::vector<std::pair<uint32_t, size_t>> ends;  // (source id, end of its items)
    ends.reserve(terminal.sources.size());
    for (const SourceBox& source : terminal.sources) {
        source->poll(items);
        ends.emplace_back(source->id(), items.size());
    }
    size_t at = 0;
    for (const auto& [id, end] : ends) {
        for (; at < end; ++at) {
            terminal.recording.record(items[at].second);
            terminal.apply_event(id, items[at].first, items[at].second);
        }
    }
    return terminal.write_frame();
}

CommandResult subscribe(Terminal& terminal, const Command::Subscribe& command) {
    auto symbol = parse_command_symbol(command.symbol);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    if (auto subscribed = terminal.subscribe(command.source, *symbol); !subscribed)
        return std::unexpected(std::move(subscribed.error()));
    return terminal.write_frame();
}

CommandResult unsubscribe(Terminal& terminal, const Command::Unsubscribe& command) {
    auto symbol = parse_command_symbol(command.symbol);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    terminal.unsubscribe(command.source, *symbol);
    return terminal.write_frame();
}

CommandResult add_source(Terminal& terminal, const Command::AddSource& command) {
    // The id is used up by the attempt, whether or not the build succeeds.
    const uint32_t id = terminal.next_source_id++;
    auto source = build_source(id, command.spec);
    if (!source) return std::unexpected(std::move(source.error()));
    terminal.sources.push_back(std::move(*source));
    return terminal.write_frame();
}

CommandResult remove_source(Terminal& terminal, const Command::RemoveSource& command) {
    const uint32_t id = command.id;
    std::erase_if(terminal.sources, [id](const SourceBox& source) { return source->id() == id; });
    terminal.states.erase_source(id);
    std::erase_if(terminal.subscriptions, [id](const Subscription& s) { return s.source == id; });
    if (terminal.focus && terminal.focus->source == id) refocus_on_first_subscription(terminal);
    return terminal.write_frame();
}

CommandResult seek(Terminal& terminal, const Command::Seek& command) {
    const uint32_t id = command.source;
    Source* source = terminal.find_source(id);
    if (!source) return std::unexpected(TerminalError::unknown_source(id));
    std::optional<LentItems> before = source->seek(command.index);
    if (!before) return std::unexpected(TerminalError::command(
                     source_text(id, "source ", " is not replayable and cannot be seeked")));

    // The source's markets start over and replay every tracked event before the new cursor;
    // the replayed events are not recorded.
    terminal.states.for_each([&](StateEntry& entry) {
        if (entry.source == id) terminal.states.replace(entry, terminal.new_state());
    });
    for (const MarketEvent* item : *before) terminal.apply_event(id, item->first, item->second, id);
    return terminal.write_frame();
}

CommandResult feed(Terminal& terminal, const Command::Feed& command) {
    // The market comes from the event itself, checked before the source is looked up.
    std::optional<model::Symbol> symbol = command.event.symbol();
    if (!symbol) return std::unexpected(TerminalError::command("a fed event must carry a market symbol"));
    const uint32_t id = command.source;
    Source* source = terminal.find_source(id);
    if (!source) return std::unexpected(TerminalError::unknown_source(id));
    switch (source->feed(std::move(*symbol), command.event)) {
        case FeedOutcome::Accepted:
            break;
        case FeedOutcome::NotAccepted:
            return std::unexpected(TerminalError::command(source_text(
                id, "source ", " does not accept fed events (subscribe the market on a manual source first)")));
        case FeedOutcome::QueueFull:
            return std::unexpected(TerminalError::command(source_text(
                id, "source ",
                " has " + std::to_string(MANUAL_QUEUE_CAPACITY) +
                    " events waiting: tick to drain them before feeding more")));
    }
    // The event waits in the source: the frame does not show it before the next Tick.
    return terminal.write_frame();
}

CommandResult feed_derivatives(Terminal& terminal, const Command::FeedDerivatives& command) {
    auto symbol = parse_command_symbol(command.symbol);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    SymbolState* state = terminal.find_state(command.source, *symbol);
    if (!state) {
        // The market text as the command wrote it, not upper-cased.
        std::string text = command.symbol;
        text += source_text(command.source, " is not tracked on source ", ": subscribe it first");
        return std::unexpected(TerminalError::command(std::move(text)));
    }

    const model::DerivativesUpdate& update = command.update;
    DerivativesSnapshot& snapshot = state->derivatives;
    replace_when_finite(snapshot.funding_rate, update.funding_rate);
    replace_when_finite(snapshot.mark_price, update.mark_price);
    replace_when_finite(snapshot.index_price, update.index_price);
    replace_when_finite(snapshot.futures_price, update.futures_price);
    replace_when_finite(snapshot.open_interest, update.open_interest);
    replace_when_finite(snapshot.long_size, update.long_size);
    replace_when_finite(snapshot.short_size, update.short_size);
    add_when_not_negative(snapshot.long_liquidation, update.long_liquidation);
    add_when_not_negative(snapshot.short_liquidation, update.short_liquidation);
    if (update.timestamp != 0) snapshot.timestamp = update.timestamp;
    snapshot.received = snapshot.mark_price > 0.0 && snapshot.index_price > 0.0 && snapshot.futures_price > 0.0;
    // Nothing is fed now: the snapshot travels with the market's next trades.
    return terminal.write_frame();
}

CommandResult list_indicators(Terminal&) { return write_catalogue_reply(); }

CommandResult export_recording(Terminal& terminal) { return terminal.recording.export_json(); }

CommandResult replay_position(Terminal& terminal, const Command::ReplayPosition& command) {
    const Source* source = terminal.find_source(command.source);
    if (!source) return write_replay_position_reply(0, 0);
    const uint64_t length = source->length();
    return write_replay_position_reply(length == 0 ? 0 : source->cursor(), length);
}

}  // namespace commands
}  // namespace tarvex::terminal
