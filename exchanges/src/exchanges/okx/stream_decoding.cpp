// The stream message decoder: the channel named by "arg", then one event per row of "data"
// ("liquidation-orders": one per detail). Every text is read whole into a JSON value first, so a
// failure names exactly what is wrong.
#include "exchanges/okx/adapter.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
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

// A member holding a JSON integer that fits 64 signed bits.
std::optional<int64_t> integer_member(const BufferedValue& row, std::string_view key) {
    const BufferedValue* value = find_member(row, key);
    return value != nullptr ? json_signed_integer(*value) : std::nullopt;
}

std::optional<BookLink> book_link(const BufferedValue& row) {
    const std::optional<int64_t> seq = integer_member(row, "seqId");
    const std::optional<int64_t> prev = integer_member(row, "prevSeqId");
    if (!seq || !prev) return std::nullopt;
    return BookLink{*seq, *prev};
}

// A book row: a snapshot when the message's action says so, else a delta of one update id.
Read<Event> book_row(const BufferedValue& row, const model::Symbol& symbol, bool snapshot) {
    auto bids = parse_string_depth_levels(find_member(row, "bids"));
    if (!bids) return std::unexpected(std::move(bids.error()));
    auto asks = parse_string_depth_levels(find_member(row, "asks"));
    if (!asks) return std::unexpected(std::move(asks.error()));
    return single_update_book_event(symbol, stream_update_id_text(row, "ts"), snapshot, std::move(*bids),
                                    std::move(*asks));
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
    if (data == nullptr || data->kind() != Kind::List) return std::vector<Event>{};
    model::BufferedList& rows = data->as_list();

    // One event per row: the first row that fails fails the whole message.
    const auto each_row = [&](auto&& read_row) { return convert_rows<Event>(rows, read_row); };
    if (*channel == "trades") return each_row([&](const BufferedValue& row) { return trade_row(row, symbols); });
    if (*channel == "books") {
        const std::string* id = optional_stream_text(*arg, "instId");
        const model::Symbol symbol = okx_resolve_inst_id(symbols, id != nullptr ? std::string_view(*id) : "");
        const std::string* action = optional_stream_text(*message, "action");
        const bool snapshot = action != nullptr && *action == "snapshot";
        auto events = each_row([&](const BufferedValue& row) { return book_row(row, symbol, snapshot); });
        if (events) {
            for (const BufferedValue& row : rows) links.push_back(book_link(row));
        }
        return events;
    }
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

}  // namespace tarvex::exchanges::okx
