#pragma once
// The commands that drive a terminal: 19 variants, internally tagged by "type". The reader
// judges form, types, presence and counts only; what the fields name is judged by the terminal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tarvex/model/derivatives_update.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/model/indicator_spec.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/panel_spec.hpp"
#include "tarvex/model/source_spec.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::model {

// The variant numbers the terminal dispatches on, in declaration order.
enum class CommandKind : uint8_t {
    Tick,
    Subscribe,
    Unsubscribe,
    SetFocus,
    AddSource,
    RemoveSource,
    Seek,
    AddIndicator,
    RemoveIndicator,
    SetTimeframe,
    ListIndicators,
    ExportRecording,
    SetRecording,
    ReplayPosition,
    Feed,
    FeedDerivatives,
    AddPanel,
    RemovePanel,
    MovePanel,
};

inline constexpr std::string_view command_tags[] = {
    "Tick",           "Subscribe",      "Unsubscribe",     "SetFocus",       "AddSource",
    "RemoveSource",   "Seek",           "AddIndicator",    "RemoveIndicator", "SetTimeframe",
    "ListIndicators", "ExportRecording", "SetRecording",   "ReplayPosition", "Feed",
    "FeedDerivatives", "AddPanel",      "RemovePanel",     "MovePanel",
};

// The variants, at namespace scope so that they are complete where the variant is declared.
// Market texts (`symbol`) and labels are kept whole; the terminal splits and judges them.
namespace commands {
struct Tick {
    friend bool operator==(Tick, Tick) { return true; }
};
struct Subscribe {
    uint32_t source = 0;
    std::string symbol;
    friend bool operator==(const Subscribe&, const Subscribe&) = default;
};
struct Unsubscribe {
    uint32_t source = 0;
    std::string symbol;
    friend bool operator==(const Unsubscribe&, const Unsubscribe&) = default;
};
struct SetFocus {
    uint32_t source = 0;
    std::string symbol;
    friend bool operator==(const SetFocus&, const SetFocus&) = default;
};
struct AddSource {
    SourceSpec spec;
    friend bool operator==(const AddSource&, const AddSource&) = default;
};
struct RemoveSource {
    uint32_t id = 0;
    friend bool operator==(const RemoveSource&, const RemoveSource&) = default;
};
struct Seek {
    uint32_t source = 0;
    uint64_t index = 0;  // the position handed to the source's seek
    friend bool operator==(const Seek&, const Seek&) = default;
};
struct AddIndicator {
    IndicatorSpec spec;
    friend bool operator==(const AddIndicator&, const AddIndicator&) = default;
};
struct RemoveIndicator {
    std::string label;
    friend bool operator==(const RemoveIndicator&, const RemoveIndicator&) = default;
};
struct SetTimeframe {
    int64_t timeframe = 0;  // milliseconds, converted from the text while reading
    friend bool operator==(const SetTimeframe&, const SetTimeframe&) = default;
};
struct ListIndicators {
    friend bool operator==(ListIndicators, ListIndicators) { return true; }
};
struct ExportRecording {
    friend bool operator==(ExportRecording, ExportRecording) { return true; }
};
struct SetRecording {
    std::optional<uint64_t> capacity;  // none: recording off; the terminal bounds it
    friend bool operator==(const SetRecording&, const SetRecording&) = default;
};
struct ReplayPosition {
    uint32_t source = 0;
    friend bool operator==(const ReplayPosition&, const ReplayPosition&) = default;
};
struct Feed {
    uint32_t source = 0;
    Event event;
    friend bool operator==(const Feed&, const Feed&) = default;
};
struct FeedDerivatives {
    uint32_t source = 0;
    std::string symbol;
    DerivativesUpdate update;
    friend bool operator==(const FeedDerivatives&, const FeedDerivatives&) = default;
};
struct AddPanel {
    PanelSpec spec;
    friend bool operator==(const AddPanel&, const AddPanel&) = default;
};
struct RemovePanel {
    uint64_t index = 0;  // the panel's position in the layout
    friend bool operator==(const RemovePanel&, const RemovePanel&) = default;
};
struct MovePanel {
    uint64_t index = 0;
    RectSpec rect;
    friend bool operator==(const MovePanel&, const MovePanel&) = default;
};
}  // namespace commands

struct Command {
    using Tick = commands::Tick;
    using Subscribe = commands::Subscribe;
    using Unsubscribe = commands::Unsubscribe;
    using SetFocus = commands::SetFocus;
    using AddSource = commands::AddSource;
    using RemoveSource = commands::RemoveSource;
    using Seek = commands::Seek;
    using AddIndicator = commands::AddIndicator;
    using RemoveIndicator = commands::RemoveIndicator;
    using SetTimeframe = commands::SetTimeframe;
    using ListIndicators = commands::ListIndicators;
    using ExportRecording = commands::ExportRecording;
    using SetRecording = commands::SetRecording;
    using ReplayPosition = commands::ReplayPosition;
    using Feed = commands::Feed;
    using FeedDerivatives = commands::FeedDerivatives;
    using AddPanel = commands::AddPanel;
    using RemovePanel = commands::RemovePanel;
    using MovePanel = commands::MovePanel;

    // Alternatives in the order of CommandKind: Tick 0 to MovePanel 18.
    using Variant = std::variant<Tick, Subscribe, Unsubscribe, SetFocus, AddSource, RemoveSource, Seek, AddIndicator,
                                 RemoveIndicator, SetTimeframe, ListIndicators, ExportRecording, SetRecording,
                                 ReplayPosition, Feed, FeedDerivatives, AddPanel, RemovePanel, MovePanel>;
    Variant value;

    CommandKind kind() const { return static_cast<CommandKind>(value.index()); }
    std::string_view tag() const { return command_tags[value.index()]; }
    friend bool operator==(const Command&, const Command&) = default;
};

// Reads one command value from `in`, leading whitespace allowed, and nothing after it: the
// caller then calls in.finish() for the trailing check. The whole value is scanned before any
// field is read; errors of that scan carry a position, errors of the fields none.
JsonResult<Command> parse_command(TextReader& in);
// parse_command over a whole text, followed by the trailing check.
JsonResult<Command> parse_command_text(std::string_view text);

// The variant number of a tag text, or the unknown-variant failure.
JsonResult<CommandKind> command_tag_index(std::string_view tag);

}  // namespace tarvex::model
