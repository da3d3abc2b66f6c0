/*
 * Turns the text of a JSON array into a list of market events, each stored beside its symbol.
 * read_replay_events tries the canonical reader first; if that gives no result, the general reader
 * starts again from the first byte, so errors come from the general route. read_replay_dataset
 * goes through the same path and flattens a failure into one line of text.
 */
#include "tarvex/model/replay_dataset.hpp"

#include "tarvex/model/canonical_events.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::model {
namespace {

JsonResult<void> read_elements(TextReader& in, std::vector<MarketEvent>& out) {
    bool first = true;
    for (;;) {
        auto more = in.next_element(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        auto event = Event::from_json(in);
        if (!event) return std::unexpected(std::move(event.error()));
        // An event without a symbol is still parsed, so it can fail the whole read, but it is then
        // dropped. The result can therefore be shorter than the array.
        if (const Symbol* symbol = event->symbol_ref()) out.emplace_back(*symbol, std::move(*event));
    }
}

JsonResult<std::vector<MarketEvent>> read_event_array(TextReader& in) {
    auto peek = in.peek_token();
    if (!peek) return std::unexpected(in.peek_error("EOF while parsing a value"));
    if (*peek != '[') return std::unexpected(in.peek_invalid_type("a sequence"));
    // The level is taken while the bracket is still unread, because the depth error counts the
    // next byte in its position.
    if (auto e = in.enter(); !e) return std::unexpected(std::move(e.error()));
    in.eat();
    std::vector<MarketEvent> events;
    // A body error has no position of its own; closing the list places it past the event.
    if (auto r = in.close_list(read_elements(in, events)); !r) return std::unexpected(std::move(r.error()));
    return events;
}

}  // namespace

namespace detail {

JsonResult<std::vector<MarketEvent>> read_events_in_general(std::string_view text) {
    TextReader in(text);
    auto events = read_event_array(in);
    if (!events) return events;
    // Runs only once the array has been read, so an error inside the array is reported first.
    if (auto f = in.finish(); !f) return std::unexpected(std::move(f.error()));
    return events;
}

}  // namespace detail

JsonResult<std::vector<MarketEvent>> read_replay_events(std::string_view text) {
    // Exported recordings take the quick path; everything else, errors included, the general one.
    if (auto canonical = detail::read_canonical_events(text)) return std::move(*canonical);
    return detail::read_events_in_general(text);
}

std::string replay_dataset_error_text(const JsonError& error) {
    return "replay dataset is not a JSON event array: " + error.display();
}

std::expected<std::vector<MarketEvent>, std::string> read_replay_dataset(std::string_view text) {
    auto events = read_replay_events(text);
    if (!events) return std::unexpected(replay_dataset_error_text(events.error()));
    return std::move(*events);
}

}  // namespace tarvex::model
