// The stream message decoder: the channel named by "arg", then one event per row of "data"
// ("liquidation-orders": one per detail). Every text is read whole into a JSON value first, so a
// failure names exactly what is wrong.
#include "exchanges/okx/adapter.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_answer.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::okx {
namespace {

using model::BufferedValue;
using model::Event;
using Kind = model::BufferedValue::Kind;

template <class T>
using Read = std::expected<T, model::ExchangeError>;

Read<model::Side> side_of(const BufferedValue& row) {
    auto text = stream_text(row, "side");
    if (!text) return std::unexpected(std::move(text.error()));
    if (**text == "buy") return model::Side::Buy;
    if (**text == "sell") return model::Side::Sell;
    return std::unexpected(model::ExchangeError::deserialization("unknown side " + quote_reply(**text)));
}

Read<model::Symbol> row_market(const BufferedValue& row, const SymbolMap& symbols) {
    auto id = stream_text(row, "instId");
    if (!id) return std::unexpected(std::move(id.error()));
    return okx_resolve_inst_id(symbols, **id);
}

Read<Event> trade_row(const BufferedValue& row, const SymbolMap& symbols) {
    auto symbol = row_market(row, symbols);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    auto price = stream_decimal(row, "px");
    if (!price) return std::unexpected(std::move(price.error()));
    auto quantity = stream_decimal(row, "sz");
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    if (const char* why = trade_fault(*price, *quantity))
        return std::unexpected(model::ExchangeError::deserialization(why));
    auto side = side_of(row);
    if (!side) return std::unexpected(std::move(side.error()));
    return Event{model::TradePrint{std::move(*symbol), *price, *quantity, *side, stream_time_text(row, "ts")}};
}

Read<Event> ticker_row(const BufferedValue& row, const SymbolMap& symbols) {
    auto symbol = row_market(row, symbols);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    auto last = stream_decimal(row, "last");
    if (!last) return std::unexpected(std::move(last.error()));
    return Event{model::Ticker{std::move(*symbol), *last, stream_decimal_or_zero(row, "bidPx"),
                               stream_decimal_or_zero(row, "askPx"), stream_decimal_or_zero(row, "vol24h"),
                               stream_time_text(row, "ts")}};
}

// A book row's place in the chain: none where it carries no "seqId" and "prevSeqId"; an id that
// is there but no integer that fits refuses the row, since the chain could no longer be checked.
Read<std::optional<BookLink>> book_link(const BufferedValue& row) {
    std::optional<int64_t> ids[2];
    bool both = true;
    for (int i = 0; i < 2; ++i) {
        const std::string_view key = i == 0 ? "seqId" : "prevSeqId";
        const BufferedValue* value = find_member(row, key);
        if (value == nullptr) {
            both = false;
            continue;
        }
        ids[i] = json_signed_integer(*value);
        if (!ids[i])
            return std::unexpected(model::ExchangeError::deserialization("book " + std::string(key) +
                                                                         " not an integer: " + quote_reply(*value)));
    }
    if (!both) return std::nullopt;
    return BookLink{*ids[0], *ids[1]};
}

// A book row's update id, its "ts": a text of digits, 0 where the row has none. One that does not
// read refuses the row rather than leave the book with a change of no known time.
Read<uint64_t> book_time(const BufferedValue& row) {
    const BufferedValue* ts = find_member(row, "ts");
    if (ts == nullptr) return 0;
    if (ts->kind() == Kind::Text) {
        if (auto id = parse_u64_text(ts->as_text())) return *id;
    }
    return std::unexpected(model::ExchangeError::deserialization("book ts not a time: " + quote_reply(*ts)));
}

// A book row: a snapshot when the message's action says so, else a delta of one update id.
Read<Event> book_row(const BufferedValue& row, const model::Symbol& symbol, bool snapshot) {
    auto bids = parse_string_depth_levels(find_member(row, "bids"));
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_string_depth_levels(find_member(row, "asks"));
    if (!asks) return std::unexpected(std::move(asks.error()));
    auto ts = book_time(row);
    if (!ts) return std::unexpected(std::move(ts.error()));
    return single_update_book_event(symbol, *ts, snapshot, std::move(*bids), std::move(*asks));
}

// Whether a "books" message holds the whole book: its "action" is "snapshot", or "update" (or
// absent) for changes. Any other action says neither, and laying it either way could leave the
// book wrong.
Read<bool> book_action(const BufferedValue& message) {
    const BufferedValue* action = find_member(message, "action");
    if (action == nullptr) return false;
    if (action->kind() == Kind::Text) {
        if (action->as_text() == "snapshot") return true;
        if (action->as_text() == "update") return false;
    }
    return std::unexpected(model::ExchangeError::deserialization("unknown book action " + quote_reply(*action)));
}

// A "books" message: one event per row. Every part that does not read refuses the whole message,
// which leaves its market's book out of step; a placeholder level (price and size zero) is no
// such part and is passed over.
Read<std::vector<Event>> book_message(const BufferedValue& message, const BufferedValue& arg, const BufferedValue* data,
                                      const SymbolMap& symbols, BookLinks& links) {
    if (data == nullptr || data->kind() != Kind::List)
        return std::unexpected(model::ExchangeError::deserialization("missing book data"));
    const std::string* id = optional_stream_text(arg, "instId");
    const model::Symbol symbol = okx_resolve_inst_id(symbols, id != nullptr ? std::string_view(*id) : "");
    const Read<bool> action = book_action(message);
    const bool snapshot = action.value_or(false);
    std::vector<Event> events;
    events.reserve(data->as_list().size());
    for (const BufferedValue& row : data->as_list()) {
        auto event = book_row(row, symbol, snapshot);
        if (!event) return std::unexpected(std::move(event.error()));
        auto link = book_link(row);
        if (!link) return std::unexpected(std::move(link.error()));
        events.push_back(std::move(*event));
        links.push_back(*link);
    }
    if (!action) return std::unexpected(action.error());
    // Without its instrument the book is no known market's: every book of the stream is in doubt.
    if (id == nullptr) return std::unexpected(model::ExchangeError::deserialization("missing string field instId"));
    return events;
}

Read<Event> funding_row(const BufferedValue& row, const SymbolMap& symbols) {
    auto symbol = row_market(row, symbols);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    auto rate = stream_decimal(row, "fundingRate");
    if (!rate) return std::unexpected(std::move(rate.error()));
    // The channel carries no mark price.
    return Event{model::DerivativesEvent{model::FundingRate{std::move(*symbol), *rate, {}, stream_time_text(row, "ts")}}};
}

Read<Event> order_row(BufferedValue&& row) {
    auto raw = okx_read_order(std::move(row));
    if (!raw) return std::unexpected(model::ExchangeError::deserialization(raw.error().display()));
    auto order = okx_order_from_raw(okx_symbol_from_inst_id(raw->instId), *raw);
    if (!order) return std::unexpected(std::move(order.error()));
    return Event{std::move(*order)};
}

Read<Event> account_row(BufferedValue&& row) {
    auto account = okx_read_balance(std::move(row));
    if (!account) return std::unexpected(model::ExchangeError::deserialization(account.error().display()));
    return Event{okx_account_balances(*account)};
}

// Rows of unwatched markets and details that do not read are passed over.
void liquidation_rows(const model::BufferedList& rows, const SymbolMap& symbols, const DerivativesWatch& watch,
                      std::vector<Event>& events) {
    for (const BufferedValue& row : rows) {
        const std::string* id = optional_stream_text(row, "instId");
        if (id == nullptr || !is_subscribed(watch, *id, DerivativeStream::Liquidation)) continue;
        const BufferedValue* details = find_member(row, "details");
        if (details == nullptr || details->kind() != Kind::List) continue;
        const model::Symbol symbol = okx_resolve_inst_id(symbols, *id);
        for (const BufferedValue& detail : details->as_list()) {
            auto side = side_of(detail);
            if (!side) continue;
            auto price = stream_decimal(detail, "bkPx");
            if (!price) continue;
            auto quantity = stream_decimal(detail, "sz");
            if (!quantity) continue;
            events.push_back(Event{model::DerivativesEvent{
                model::Liquidation{symbol, *side, *price, *quantity, stream_time_text(detail, "ts")}}});
        }
    }
}

}  // namespace

std::expected<std::vector<model::Event>, model::ExchangeError> okx_decode_message(std::string_view text,
                                                                           const SymbolMap& symbols,
                                                                           const DerivativesWatch& watch) {
    BookLinks links;
    return okx_decode_message(text, symbols, watch, links);
}

std::expected<std::vector<model::Event>, model::ExchangeError> okx_decode_message(std::string_view text,
                                                                           const SymbolMap& symbols,
                                                                           const DerivativesWatch& watch,
                                                                           BookLinks& links) {
    links.clear();
    auto message = parse_stream_message(text);
    if (!message) return std::unexpected(std::move(message.error()));
    const BufferedValue* arg = find_member(*message, "arg");
    const std::string* channel = arg != nullptr ? optional_stream_text(*arg, "channel") : nullptr;
    if (channel == nullptr) return std::vector<Event>{};
    BufferedValue* data = find_member(*message, "data");
    if (*channel == "books") {
        // An answer to a subscription or an unsubscription names the channel and holds no book.
        if (find_member(*message, "event") != nullptr) return std::vector<Event>{};
        auto events = book_message(*message, *arg, data, symbols, links);
        if (!events) links.clear();
        return events;
    }
    if (data == nullptr || data->kind() != Kind::List) return std::vector<Event>{};
    model::BufferedList& rows = data->as_list();

    // One event per row: the first row that fails fails the whole message.
    const auto each_row = [&](auto&& read_row) { return convert_rows<Event>(rows, read_row); };
    if (*channel == "trades") return each_row([&](const BufferedValue& row) { return trade_row(row, symbols); });
    if (*channel == "tickers") return each_row([&](const BufferedValue& row) { return ticker_row(row, symbols); });
    if (*channel == "funding-rate") return each_row([&](const BufferedValue& row) { return funding_row(row, symbols); });
    if (*channel == "liquidation-orders") {
        std::vector<Event> events;
        liquidation_rows(rows, symbols, watch, events);
        return events;
    }
    if (*channel == "orders") return each_row([](BufferedValue& row) { return order_row(std::move(row)); });
    if (*channel == "account") return each_row([](BufferedValue& row) { return account_row(std::move(row)); });
    return std::vector<Event>{};
}

StreamAnswer okx_stream_answer(std::string_view text) {
    // A refusal answers the whole request, once.
    return event_answer(text, [](const BufferedValue& message) {
        return stream_code_is(message, "code", 60014) ? StreamAnswer::RateRefused : StreamAnswer::Request;
    });
}

RefusedBook okx_refused_book(std::string_view text, const SymbolMap& symbols) {
    // The venue's answer to the client's "ping" is this plain text, no JSON.
    if (text == "pong") return RefusedBook::none();
    auto message = parse_stream_message(text);
    if (!message) return RefusedBook::every();
    if (find_member(*message, "event") != nullptr) return RefusedBook::none();
    const BufferedValue* arg = find_member(*message, "arg");
    const std::string* channel = arg != nullptr ? optional_stream_text(*arg, "channel") : nullptr;
    if (channel == nullptr) return RefusedBook::every();
    if (*channel != "books") return RefusedBook::none();
    const std::string* id = optional_stream_text(*arg, "instId");
    if (id == nullptr) return RefusedBook::every();
    return RefusedBook::of(okx_resolve_inst_id(symbols, *id));
}

}  // namespace tarvex::exchanges::okx
