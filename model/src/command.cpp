/*
 * Parses JSON commands in two stages. read_tagged finds the tag and holds the remaining fields as
 * a BufferedValue, since only the tag says which fields to expect; command_from_content then turns
 * the tag's index into a CommandKind and picks the reader for it. Variants with fields go through
 * struct_variant and a constexpr record that lists the fields and their readers, those without go
 * through unit_variant. The index is used directly as the enum value, so command_tags and
 * CommandKind have to keep the same order.
 */
#include "tarvex/model/command.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/record.hpp"
#include "tarvex/model/timeframe.hpp"

namespace tarvex::model {
namespace {

using C = Command;

// Subscribe, Unsubscribe and SetFocus share their shape.
template <class V>
constexpr FieldSpec<V> source_symbol_fields[] = {
    {"source", Presence::Required, nullptr, fields::u32<&V::source>},
    {"symbol", Presence::Required, nullptr, fields::text<&V::symbol>},
};

// Shared by AddSource, AddIndicator and AddPanel: decltype takes the type of the variant's own
// spec member, so one template calls the from_buffered that belongs to each.
template <class V>
JsonResult<void> spec_field(BufferedValue&& v, V& c) {
    return assign(c.spec, decltype(c.spec)::from_buffered(std::move(v)));
}

// Two refusals are possible: a value that is not text fails in read_string, and a text that
// parse_timeframe rejects has its error rewrapped as a JsonError through display(). The member is
// assigned only after both steps pass.
JsonResult<void> timeframe_field(BufferedValue&& v, C::SetTimeframe& c) {
    auto text = buffered::read_string(std::move(v));
    if (!text) return std::unexpected(std::move(text.error()));
    auto ms = parse_timeframe(*text);
    if (!ms) return std::unexpected(JsonError::custom(ms.error().display()));
    c.timeframe = *ms;
    return {};
}

JsonResult<void> event_field(BufferedValue&& v, C::Feed& c) { return assign(c.event, Event::from_buffered(std::move(v))); }
JsonResult<void> update_field(BufferedValue&& v, C::FeedDerivatives& c) {
    return assign(c.update, DerivativesUpdate::from_buffered(std::move(v)));
}
JsonResult<void> rect_field(BufferedValue&& v, C::MovePanel& c) {
    return assign(c.rect, RectSpec::from_buffered(std::move(v)));
}

// The null third entry is the slot for a reader that works on a TextReader, which config.cpp fills
// instead. Command fields arrive only as held values, so the tables here set just the fourth
// entry, the buffered reader.
constexpr FieldSpec<C::AddSource> add_source_fields[] = {{"spec", Presence::Required, nullptr, spec_field<C::AddSource>}};
constexpr FieldSpec<C::RemoveSource> remove_source_fields[] = {
    {"id", Presence::Required, nullptr, fields::u32<&C::RemoveSource::id>}};
constexpr FieldSpec<C::Seek> seek_fields[] = {
    {"source", Presence::Required, nullptr, fields::u32<&C::Seek::source>},
    {"index", Presence::Required, nullptr, fields::usize<&C::Seek::index>},
};
constexpr FieldSpec<C::AddIndicator> add_indicator_fields[] = {
    {"spec", Presence::Required, nullptr, spec_field<C::AddIndicator>}};
constexpr FieldSpec<C::RemoveIndicator> remove_indicator_fields[] = {
    {"label", Presence::Required, nullptr, fields::text<&C::RemoveIndicator::label>}};
// The member holds the parsed timeframe and not the text sent, hence a reader of its own instead
// of fields::text.
constexpr FieldSpec<C::SetTimeframe> set_timeframe_fields[] = {
    {"timeframe", Presence::Required, nullptr, timeframe_field}};
// The capacity may be absent from the object, but the array form needs its element (null: none).
constexpr FieldSpec<C::SetRecording> set_recording_fields[] = {
    {"capacity", Presence::Optional, nullptr, fields::optional_usize<&C::SetRecording::capacity>}};
constexpr FieldSpec<C::ReplayPosition> replay_position_fields[] = {
    {"source", Presence::Required, nullptr, fields::u32<&C::ReplayPosition::source>}};
constexpr FieldSpec<C::Feed> feed_fields[] = {
    {"source", Presence::Required, nullptr, fields::u32<&C::Feed::source>},
    {"event", Presence::Required, nullptr, event_field},
};
constexpr FieldSpec<C::FeedDerivatives> feed_derivatives_fields[] = {
    {"source", Presence::Required, nullptr, fields::u32<&C::FeedDerivatives::source>},
    {"symbol", Presence::Required, nullptr, fields::text<&C::FeedDerivatives::symbol>},
    {"update", Presence::Required, nullptr, update_field},
};
constexpr FieldSpec<C::AddPanel> add_panel_fields[] = {{"spec", Presence::Required, nullptr, spec_field<C::AddPanel>}};
constexpr FieldSpec<C::RemovePanel> remove_panel_fields[] = {
    {"index", Presence::Required, nullptr, fields::usize<&C::RemovePanel::index>}};
constexpr FieldSpec<C::MovePanel> move_panel_fields[] = {
    {"index", Presence::Required, nullptr, fields::usize<&C::MovePanel::index>},
    {"rect", Presence::Required, nullptr, rect_field},
};

template <class V>
using Record = RecordSpec<V>;

// In this and the following records the first text names the variant and the second repeats it
// with the field count. That count is written by hand: the two rows of source_symbol_fields give 2
// elements here, the single row of add_source_fields gives 1 element. Adding a row means changing
// the text too. The shared table is instantiated per variant because its readers are bound to
// member pointers of that type.
constexpr Record<C::Subscribe> subscribe_record{"struct variant Command::Subscribe",
                                                "struct variant Command::Subscribe with 2 elements",
                                                source_symbol_fields<C::Subscribe>};
constexpr Record<C::Unsubscribe> unsubscribe_record{"struct variant Command::Unsubscribe",
                                                    "struct variant Command::Unsubscribe with 2 elements",
                                                    source_symbol_fields<C::Unsubscribe>};
constexpr Record<C::SetFocus> set_focus_record{"struct variant Command::SetFocus",
                                               "struct variant Command::SetFocus with 2 elements",
                                               source_symbol_fields<C::SetFocus>};
constexpr Record<C::AddSource> add_source_record{"struct variant Command::AddSource",
                                                 "struct variant Command::AddSource with 1 element", add_source_fields};
constexpr Record<C::RemoveSource> remove_source_record{"struct variant Command::RemoveSource",
                                                       "struct variant Command::RemoveSource with 1 element",
                                                       remove_source_fields};
constexpr Record<C::Seek> seek_record{"struct variant Command::Seek", "struct variant Command::Seek with 2 elements",
                                      seek_fields};
constexpr Record<C::AddIndicator> add_indicator_record{"struct variant Command::AddIndicator",
                                                       "struct variant Command::AddIndicator with 1 element",
                                                       add_indicator_fields};
constexpr Record<C::RemoveIndicator> remove_indicator_record{"struct variant Command::RemoveIndicator",
                                                             "struct variant Command::RemoveIndicator with 1 element",
                                                             remove_indicator_fields};
constexpr Record<C::SetTimeframe> set_timeframe_record{"struct variant Command::SetTimeframe",
                                                       "struct variant Command::SetTimeframe with 1 element",
                                                       set_timeframe_fields};
// The only record here whose table has an optional field; the text still counts that field as an
// element.
constexpr Record<C::SetRecording> set_recording_record{"struct variant Command::SetRecording",
                                                       "struct variant Command::SetRecording with 1 element",
                                                       set_recording_fields};
constexpr Record<C::ReplayPosition> replay_position_record{"struct variant Command::ReplayPosition",
                                                           "struct variant Command::ReplayPosition with 1 element",
                                                           replay_position_fields};
constexpr Record<C::Feed> feed_record{"struct variant Command::Feed", "struct variant Command::Feed with 2 elements",
                                      feed_fields};
constexpr Record<C::FeedDerivatives> feed_derivatives_record{"struct variant Command::FeedDerivatives",
                                                             "struct variant Command::FeedDerivatives with 3 elements",
                                                             feed_derivatives_fields};
constexpr Record<C::AddPanel> add_panel_record{"struct variant Command::AddPanel",
                                               "struct variant Command::AddPanel with 1 element", add_panel_fields};
constexpr Record<C::RemovePanel> remove_panel_record{"struct variant Command::RemovePanel",
                                                     "struct variant Command::RemovePanel with 1 element",
                                                     remove_panel_fields};
constexpr Record<C::MovePanel> move_panel_record{"struct variant Command::MovePanel",
                                                 "struct variant Command::MovePanel with 2 elements",
                                                 move_panel_fields};

// V is deduced from the record, so the record chosen in the switch also decides which alternative
// the Command holds. The remainder is given up to read_record, and a failure is passed on with its
// error unchanged.
template <class V>
JsonResult<Command> struct_variant(BufferedValue&& rest, const RecordSpec<V>& record) {
    auto variant = read_record(std::move(rest), record);
    if (!variant) return std::unexpected(std::move(variant.error()));
    return Command{std::move(*variant)};
}

// V appears in no parameter and has to be named at the call. The remainder is only inspected, by
// read_tagged_unit, and the empty variant is built once that check has passed.
template <class V>
JsonResult<Command> unit_variant(const BufferedValue& rest) {
    if (auto r = read_tagged_unit(rest); !r) return std::unexpected(std::move(r.error()));
    return Command{V{}};
}

// The variant from the held remainder alone; nothing here carries a position.
JsonResult<Command> command_from_content(TaggedContent&& content) {
    BufferedValue& rest = content.rest;
    // Every case returns, so the remainder is given away at most once. There is no default, which
    // lets a compiler warn when a CommandKind has no case. A new command with fields needs a field
    // table, a record, a case here and a tag at the matching place in command_tags.
    switch (static_cast<CommandKind>(content.index)) {
        case CommandKind::Tick: return unit_variant<C::Tick>(rest);
        case CommandKind::Subscribe: return struct_variant(std::move(rest), subscribe_record);
        case CommandKind::Unsubscribe: return struct_variant(std::move(rest), unsubscribe_record);
        case CommandKind::SetFocus: return struct_variant(std::move(rest), set_focus_record);
        case CommandKind::AddSource: return struct_variant(std::move(rest), add_source_record);
        case CommandKind::RemoveSource: return struct_variant(std::move(rest), remove_source_record);
        case CommandKind::Seek: return struct_variant(std::move(rest), seek_record);
        case CommandKind::AddIndicator: return struct_variant(std::move(rest), add_indicator_record);
        case CommandKind::RemoveIndicator: return struct_variant(std::move(rest), remove_indicator_record);
        case CommandKind::SetTimeframe: return struct_variant(std::move(rest), set_timeframe_record);
        case CommandKind::ListIndicators: return unit_variant<C::ListIndicators>(rest);
        case CommandKind::ExportRecording: return unit_variant<C::ExportRecording>(rest);
        case CommandKind::SetRecording: return struct_variant(std::move(rest), set_recording_record);
        case CommandKind::ReplayPosition: return struct_variant(std::move(rest), replay_position_record);
        case CommandKind::Feed: return struct_variant(std::move(rest), feed_record);
        case CommandKind::FeedDerivatives: return struct_variant(std::move(rest), feed_derivatives_record);
        case CommandKind::AddPanel: return struct_variant(std::move(rest), add_panel_record);
        case CommandKind::RemovePanel: return struct_variant(std::move(rest), remove_panel_record);
        case CommandKind::MovePanel: return struct_variant(std::move(rest), move_panel_record);
    }
    // Reached only when the index matches none of the cases; without it such an index would run
    // off the end of the function, which is undefined behaviour.
    return std::unexpected(JsonError::custom("command variant out of range"));
}

}  // namespace

// Reads one command and does not call finish, so whatever follows in the reader is left for the
// caller to judge. parse_command_text adds that check for a text meant to hold a single command.
JsonResult<Command> parse_command(TextReader& in) {
    auto content = read_tagged(in, "internally tagged enum Command", command_tags);
    if (!content) return std::unexpected(std::move(content.error()));
    return command_from_content(std::move(*content));
}

JsonResult<Command> parse_command_text(std::string_view text) {
    TextReader in(text);
    auto command = parse_command(in);
    // An error in the command itself is returned before finish is tried, so it is the one reported
    // when the text after the command is wrong as well. A command that parsed is still dropped
    // when finish fails.
    if (!command) return command;
    if (auto f = in.finish(); !f) return std::unexpected(std::move(f.error()));
    return command;
}

// Compares exactly, so case matters, and returns the position of the first match as the enum
// value: the tag at index 3 gives the CommandKind whose value is 3, the same mapping that
// command_from_content relies on. An unknown tag gives an error built from the tag and the whole
// list.
JsonResult<CommandKind> command_tag_index(std::string_view tag) {
    for (size_t i = 0; i < std::size(command_tags); ++i)
        if (command_tags[i] == tag) return static_cast<CommandKind>(i);
    return std::unexpected(JsonError::custom(msg::unknown_variant(tag, command_tags)));
}

}  // namespace tarvex::model
