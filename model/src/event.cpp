/*
 * Turns tagged JSON into an Event and back. Both entry points use read_tagged to find the tag and
 * hold the rest, then share event_from_content, which sends that remainder to the payload's own
 * reader. Writing puts the tag first and the payload's keys beside it in the same object, except
 * for balances, which are written as an array. EventKind, event_tags and the switches here have to
 * agree on order, because tags become kinds by position.
 */
#include "tarvex/model/event.hpp"

#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/json_writer.hpp"
#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

constexpr std::string_view event_expecting = "internally tagged enum Event";

constexpr FieldSpec<Event::Subscribed> subscribed_fields[] = {
    {"channel", Presence::Required, nullptr, fields::text<&Event::Subscribed::channel>},
};
constexpr RecordSpec<Event::Subscribed> subscribed_record{
    "struct variant Event::Subscribed", "struct variant Event::Subscribed with 1 element", subscribed_fields};

// For variants without a payload: the remainder is only checked by read_tagged_unit and then
// dropped, so it is taken by const reference instead of being moved.
template <class Unit>
JsonResult<Event> unit_event(const BufferedValue& rest) {
    if (auto r = read_tagged_unit(rest); !r) return std::unexpected(std::move(r.error()));
    return Event{Unit{}};
}

// Reads the chosen variant from the held remainder (the other pairs, or the elements after the tag).
JsonResult<Event> event_from_content(TaggedContent&& content) {
    BufferedValue& rest = content.rest;
    // The switch has no default, which lets the compiler warn when a new EventKind lacks a case.
    // Exactly one case runs, so the remainder is moved at most once.
    switch (static_cast<EventKind>(content.index)) {
        case EventKind::Trade: return wrapped<Event>(TradePrint::from_buffered(std::move(rest)));
        case EventKind::Ticker: return wrapped<Event>(Ticker::from_buffered(std::move(rest)));
        case EventKind::BookSnapshot: return wrapped<Event>(OrderBookSnapshot::from_buffered(std::move(rest)));
        case EventKind::BookDelta: return wrapped<Event>(BookDelta::from_buffered(std::move(rest)));
        case EventKind::OrderUpdate: return wrapped<Event>(Order::from_buffered(std::move(rest)));
        case EventKind::BalanceUpdate: return wrapped<Event>(balances_from_buffered(std::move(rest)));
        case EventKind::Subscribed: return wrapped<Event>(subscribed_from_buffered(std::move(rest)));
        case EventKind::Disconnected: return unit_event<Event::Disconnected>(rest);
        case EventKind::Reconnected: return unit_event<Event::Reconnected>(rest);
        case EventKind::Derivatives: return wrapped<Event>(DerivativesEvent::from_buffered(std::move(rest)));
    }
    // Reached only when the index matches no enumerator, which means event_tags and EventKind have
    // drifted apart.
    return std::unexpected(JsonError::custom("event variant out of range"));
}

void append_balances(std::string& out, const std::vector<Balance>& balances) {
    // The only form of this event that reads back is the array form.
    out += "[\"balance_update\"";
    // The tag is already the first element, so each balance can start with a comma. Two balances
    // give ["balance_update",{...},{...}] and an empty list gives ["balance_update"].
    for (const auto& balance : balances) {
        out += ',';
        append_json(out, balance);
    }
    out += ']';
}

// The payload's keys after the "type" pair.
template <class R>
void append_payload(std::string& out, const R& record) {
    out += ',';
    append_json_fields(out, record);
}
// A non-template overload wins over the template on an equal match, so this payload and the three
// below never reach append_json_fields.
void append_payload(std::string& out, const Event::Subscribed& subscribed) {
    out += ",\"channel\":";
    append_json_string(out, subscribed.channel);
}
void append_payload(std::string&, const Event::Disconnected&) {}
void append_payload(std::string&, const Event::Reconnected&) {}
// Still required, since std::visit in append_json must compile for every alternative, though
// append_json returns before visiting a balance list.
void append_payload(std::string&, const std::vector<Balance>&) {}  // written in array form instead

}  // namespace

// The position of the tag is cast straight to EventKind, so event_tags must list the tags in
// enumerator order. The match is exact, including case.
JsonResult<EventKind> event_tag_index(std::string_view tag) {
    for (size_t i = 0; i < std::size(event_tags); ++i)
        if (event_tags[i] == tag) return static_cast<EventKind>(i);
    return std::unexpected(JsonError::custom(msg::unknown_variant(tag, event_tags)));
}

JsonResult<Event::Subscribed> subscribed_from_buffered(BufferedValue&& rest) {
    return read_record(std::move(rest), subscribed_record);
}

JsonResult<Event> Event::from_buffered(BufferedValue&& value) {
    auto content = read_tagged(std::move(value), event_expecting, event_tags);
    if (!content) return std::unexpected(std::move(content.error()));
    return event_from_content(std::move(*content));
}

JsonResult<Event> Event::from_json(TextReader& in) {
    auto content = read_tagged(in, event_expecting, event_tags);
    if (!content) return std::unexpected(std::move(content.error()));
    return event_from_content(std::move(*content));
}

// Points into the event's own value, so the pointer is good only while the event lives and keeps
// that payload. It is null for balance updates and for the three connection and subscription
// kinds. std::get throws if kind() does not match the alternative held.
const Symbol* Event::symbol_ref() const {
    switch (kind()) {
        case EventKind::Trade: return &std::get<TradePrint>(value).symbol;
        case EventKind::Ticker: return &std::get<Ticker>(value).symbol;
        case EventKind::BookSnapshot: return &std::get<OrderBookSnapshot>(value).symbol;
        case EventKind::BookDelta: return &std::get<BookDelta>(value).symbol;
        case EventKind::OrderUpdate: return &std::get<Order>(value).symbol;
        case EventKind::Derivatives: return &std::get<DerivativesEvent>(value).symbol();
        case EventKind::BalanceUpdate:
        case EventKind::Subscribed:
        case EventKind::Disconnected:
        case EventKind::Reconnected: return nullptr;
    }
    return nullptr;
}

// Returns a copy, which may outlive the event, unlike the pointer from symbol_ref.
std::optional<Symbol> Event::symbol() const {
    if (const Symbol* s = symbol_ref()) return *s;
    return std::nullopt;
}

void append_json(std::string& out, const Event& event) {
    // Has to come before the opening brace is written, because the array form replaces the whole
    // object.
    if (const auto* balances = std::get_if<std::vector<Balance>>(&event.value)) return append_balances(out, *balances);
    out += "{\"type\":\"";
    out += event.tag();
    out += '"';
    std::visit([&](const auto& payload) { append_payload(out, payload); }, event.value);
    out += '}';
}

}  // namespace tarvex::model
