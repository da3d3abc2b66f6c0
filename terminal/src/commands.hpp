#pragma once
// The command handlers, one per command kind, in the order of the command variants. The
// dispatcher calls exactly one of them per command; each either answers with a frame or a reply
// text, or fails with a TerminalError.
//
// The handlers that drive sources (Tick, Subscribe, Unsubscribe, AddSource, RemoveSource, Seek,
// Feed, FeedDerivatives) and the three informational replies live in commands_sources.cpp; the
// focus, indicator, timeframe, recording-switch and layout handlers in terminal_commands.cpp.
#include "tarvex/model/command.hpp"
#include "tarvex/terminal/terminal.hpp"

namespace tarvex::terminal::commands {

using model::Command;

CommandResult tick(Terminal& terminal);
CommandResult subscribe(Terminal& terminal, const Command::Subscribe& command);
CommandResult unsubscribe(Terminal& terminal, const Command::Unsubscribe& command);
CommandResult set_focus(Terminal& terminal, const Command::SetFocus& command);
CommandResult add_source(Terminal& terminal, const Command::AddSource& command);
CommandResult remove_source(Terminal& terminal, const Command::RemoveSource& command);
CommandResult seek(Terminal& terminal, const Command::Seek& command);
CommandResult add_indicator(Terminal& terminal, const Command::AddIndicator& command);
CommandResult remove_indicator(Terminal& terminal, const Command::RemoveIndicator& command);
CommandResult set_timeframe(Terminal& terminal, const Command::SetTimeframe& command);
CommandResult list_indicators(Terminal& terminal);
CommandResult export_recording(Terminal& terminal);
CommandResult set_recording(Terminal& terminal, const Command::SetRecording& command);
CommandResult replay_position(Terminal& terminal, const Command::ReplayPosition& command);
CommandResult feed(Terminal& terminal, const Command::Feed& command);
CommandResult feed_derivatives(Terminal& terminal, const Command::FeedDerivatives& command);
CommandResult add_panel(Terminal& terminal, const Command::AddPanel& command);
CommandResult remove_panel(Terminal& terminal, const Command::RemovePanel& command);
CommandResult move_panel(Terminal& terminal, const Command::MovePanel& command);

}  // namespace tarvex::terminal::commands
