// The command dispatcher: reads one command text and hands it to the handler of its kind.
#include "commands.hpp"

namespace tarvex::terminal {
namespace {

using model::Command;

// One arm per command kind, in the order of the command variants.
struct Dispatch {
    // A reference, so the const arms can still change the terminal.
    Terminal& t;
    // std::visit picks the arm by the type of the command and needs one for every alternative, so
    // a command kind added to the variant without an arm here does not compile. The arms must also
    // agree on their return type. Kinds whose handler needs nothing but the terminal leave their
    // parameter unnamed.
    CommandResult operator()(const Command::Tick&) const { return commands::tick(t); }
    CommandResult operator()(const Command::Subscribe& c) const { return commands::subscribe(t, c); }
    CommandResult operator()(const Command::Unsubscribe& c) const { return commands::unsubscribe(t, c); }
    CommandResult operator()(const Command::SetFocus& c) const { return commands::set_focus(t, c); }
    CommandResult operator()(const Command::AddSource& c) const { return commands::add_source(t, c); }
    CommandResult operator()(const Command::RemoveSource& c) const { return commands::remove_source(t, c); }
    CommandResult operator()(const Command::Seek& c) const { return commands::seek(t, c); }
    CommandResult operator()(const Command::AddIndicator& c) const { return commands::add_indicator(t, c); }
    CommandResult operator()(const Command::RemoveIndicator& c) const { return commands::remove_indicator(t, c); }
    CommandResult operator()(const Command::SetTimeframe& c) const { return commands::set_timeframe(t, c); }
    CommandResult operator()(const Command::ListIndicators&) const { return commands::list_indicators(t); }
    CommandResult operator()(const Command::ExportRecording&) const { return commands::export_recording(t); }
    CommandResult operator()(const Command::SetRecording& c) const { return commands::set_recording(t, c); }
    CommandResult operator()(const Command::ReplayPosition& c) const { return commands::replay_position(t, c); }
    CommandResult operator()(const Command::Feed& c) const { return commands::feed(t, c); }
    CommandResult operator()(const Command::FeedDerivatives& c) const { return commands::feed_derivatives(t, c); }
    CommandResult operator()(const Command::AddPanel& c) const { return commands::add_panel(t, c); }
    CommandResult operator()(const Command::RemovePanel& c) const { return commands::remove_panel(t, c); }
    CommandResult operator()(const Command::MovePanel& c) const { return commands::move_panel(t, c); }
};

}  // namespace

// Runs one command to its end and returns what its handler returns, refusals included. For
// example, a text with the type "Subscribe" becomes a Command::Subscribe and ends in
// commands::subscribe.
CommandResult Terminal::command(std::string_view cmd_json) {
    // Reading checks the whole text, trailing characters included, before anything changes.
    auto read = model::parse_command_text(cmd_json);
    // A text that cannot be read becomes a command error, and no handler runs.
    if (!read) return std::unexpected(TerminalError::command(read.error().display()));
    // The handler gets a reference into read, which is gone when this method returns, so anything
    // it keeps must be copied, as add_panel does with its spec.
    return std::visit(Dispatch{*this}, read->value);
}

}  // namespace tarvex::terminal
