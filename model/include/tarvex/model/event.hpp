#pragma once
// The market event: the unit that sources produce, replay datasets hold and recordings export.
// Internally tagged by "type" in JSON.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tarvex/model/balance.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/derivatives.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/order.hpp"
#include "tarvex/model/order_book.hpp"
#include "tarvex/model/symbol.hpp"
#include "tarvex/model/text_reader.hpp"
#include "tarvex/model/ticker.hpp"
#include "tarvex/model/trade_print.hpp"

namespace tarvex::model {

// The variant numbers, in declaration order.
enum class EventKind : uint8_t {
    Trade,
    Ticker,
    BookSnapshot,
    BookDelta,
    OrderUpdate,
    BalanceUpdate,
    Subscribed,
    Disconnected,
    Reconnected,
    Derivatives,
};

inline constexpr std::string_view event_tags[] = {"trade",          "ticker",     "book_snapshot", "book_delta",
                                                  "order_update",   "balance_update", "subscribed",
                                                  "disconnected",   "reconnected", "derivatives"};

struct Event {
    struct Subscribed {
        std::string channel;
        friend bool operator==(const Subscribed&, const Subscribed&) = default;
    };
    struct Disconnected {
        friend bool operator==(Disconnected, Disconnected) { return true; }
    };
    struct Reconnected {
        friend bool operator==(Reconnected, Reconnected) { return true; }
    };
    // Alternatives in the order of EventKind.
    using Variant = std::variant<TradePrint, Ticker, OrderBookSnapshot, BookDelta, Order, std::vector<Balance>,
                                 Subscribed, Disconnected, Reconnected, DerivativesEvent>;
    Variant value;

    EventKind kind() const { return static_cast<EventKind>(value.index()); }
    std::string_view tag() const { return event_tags[value.index()]; }

    // The market of the event: a copy of its record's symbol, or none for balance_update,
    // subscribed, disconnected and reconnected.
    std::optional<Symbol> symbol() const;
    // The same without the copy; null when the event has no market.
    const Symbol* symbol_ref() const;
    Symbol* symbol_ref() { return const_cast<Symbol*>(std::as_const(*this).symbol_ref()); }

    // From a held value (the event of the Feed command); a tag may also be a variant number.
    // Errors carry no position.
    static JsonResult<Event> from_buffered(BufferedValue&& value);
    // One event straight from the text (an element of a replay dataset): the tag and the other
    // pairs are scanned from the text, the body is read from what was held. Errors of the tag
    // step carry their position; errors of the body carry none until the caller's list reader
    // places them.
    static JsonResult<Event> from_json(TextReader& in);

    friend bool operator==(const Event&, const Event&) = default;
};

// The variant number of a tag text, or the unknown-variant failure.
JsonResult<EventKind> event_tag_index(std::string_view tag);

// The body of "subscribed": a record of the one field `channel`.
JsonResult<Event::Subscribed> subscribed_from_buffered(BufferedValue&& rest);

// Written form: one compact object, "type" first, then the payload's keys in declaration order.
void append_json(std::string& out, const Event& event);

}  // namespace tarvex::model
