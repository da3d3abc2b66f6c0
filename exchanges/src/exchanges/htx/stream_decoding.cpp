// The stream message decoders: market channels by the kind piece of "ch", spot private pushes by
// "ch", linear-swap notifications by "topic"; and the answer to the venue's pings. Every text is
// read whole into a JSON value once, which the ping check and the decoder share.
#include "exchanges/htx/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/model/decimal_arith.hpp"

namespace tarvex::exchanges::htx {
namespace {

using model::BufferedValue;
using model::Decimal;
using model::Event;
using Kind = model::BufferedValue::Kind;

// Turns one parsed venue message into the terminal's events. A caller parses the text once with
// htx_read_message, offers the value to htx_pong_for_value, and hands what is no ping to a
// decoder, which picks a helper by a piece of the dotted channel or topic. The market and spot
// private decoders return an error, and lose the whole message, when a field they need does not
// read. The swap and derivatives decoders return a plain list and leave out the orders or rows
// they cannot use. The helpers keep nothing between calls: the symbol map and the watch come from
// the caller.
template <class T>
using Read = std::expected<T, model::ExchangeError>;

// A number held in a text, such as "1.5" in quotes, does not count here; a caller that takes both
// forms tests for Kind::Text itself.
bool pushed_is_number(const BufferedValue& value) {
    return value.kind() == Kind::Unsigned || value.kind() == Kind::Negative || value.kind() == Kind::Float;
}

// Call it only after pushed_is_number has said yes, because the default branch reads whatever is
// left as a float. Integers above 2^53 can be rounded by the cast: 9007199254740993 becomes
// 9007199254740992. That is why order ids do not come through here.
double pushed_number_value(const BufferedValue& value) {
    switch (value.kind()) {
        case Kind::Unsigned: return static_cast<double>(value.as_unsigned());
        case Kind::Negative: return static_cast<double>(value.as_negative());
        default: return value.as_float();
    }
}

// A JSON number through its float value and that value's shortest text.
std::optional<Decimal> pushed_float_decimal(const BufferedValue& value) {
    // None has two causes here, a value that is no number and a double that Decimal::from_double
    // turns down, and the caller cannot tell them apart.
    return pushed_is_number(value) ? Decimal::from_double(pushed_number_value(value)) : std::nullopt;
}

// A text read as a decimal, a number through its float; zero for anything else.
Decimal pushed_decimal_or_zero(const BufferedValue& object, std::string_view key) {
    const BufferedValue* value = find_member(object, key);
    // A missing member, a text that does not parse and a real 0 look the same to the caller.
    // pushed_swap_order relies on that for its prices: it stores one only when it is above zero.
    if (value == nullptr) return {};
    if (value->kind() == Kind::Text) {
        auto parsed = parse_decimal(value->as_text());
        return parsed ? *parsed : Decimal{};
    }
    return pushed_float_decimal(*value).value_or(Decimal{});
}

// For fields an event can do without, such as a ticker's bid, ask and amount: the error is dropped
// and zero takes its place. Fields an event cannot do without call json_decimal_field directly and
// pass its error on.
Decimal pushed_field_or_zero(const BufferedValue& object, std::string_view key) {
    auto value = json_decimal_field(object, key);
    return value ? *value : Decimal{};
}

// Takes the pointer straight from find_member, so a missing member and one that does not read both
// come back as none. The caller then chooses the fallback: another member, as "close" for
// "lastPrice", or zero.
std::optional<Decimal> pushed_optional_decimal(const BufferedValue* value) {
    if (value == nullptr) return std::nullopt;
    auto decimal = json_decimal(*value);
    return decimal ? std::optional<Decimal>(*decimal) : std::nullopt;
}

std::optional<Decimal> pushed_positive_field(const BufferedValue& object, std::string_view key) {
    auto value = pushed_optional_decimal(find_member(object, key));
    // Zero and negative values count as no value: "0" gives none, "0.5" gives 0.5. An order
    // without a price therefore keeps its price unset instead of showing 0.
    if (!value || !(*value > Decimal{})) return std::nullopt;
    return value;
}

// The first entry of the list under `key` when it is a number; zero otherwise.
Decimal pushed_level_price(const BufferedValue& tick, std::string_view key) {
    const BufferedValue* level = find_member(tick, key);
    if (level == nullptr || level->kind() != Kind::List || level->as_list().empty()) return {};
    // With the list [100.5, 3] the result is 100.5 and the 3 is ignored. A first entry written as
    // text gives zero, since pushed_float_decimal takes numbers only.
    return pushed_float_decimal(level->as_list().front()).value_or(Decimal{});
}

// A signed 64-bit integer member, or none.
std::optional<int64_t> pushed_signed_integer(const BufferedValue& object, std::string_view key) {
    const BufferedValue* value = find_member(object, key);
    return value != nullptr ? json_signed_integer(*value) : std::nullopt;
}

// A depth push's time and version, where it has them. The push is the whole book, so a member
// that does not read refuses it whole rather than showing the book with a made-up 0: a time is an
// integer that fits, a version one not below zero.
Read<int64_t> pushed_book_time(const BufferedValue& message) {
    const BufferedValue* value = find_member(message, "ts");
    // A push without "ts" is still accepted and its book carries time 0; only a "ts" that is there
    // and does not read refuses the push.
    if (value == nullptr) return 0;
    if (auto time = json_signed_integer(*value)) return *time;
    return std::unexpected(model::ExchangeError::deserialization("depth time not an integer"));
}

Read<uint64_t> pushed_book_version(const BufferedValue& tick) {
    const BufferedValue* value = find_member(tick, "version");
    if (value == nullptr) return uint64_t{0};
    // Only the unsigned kind passes, so a version written as text or below zero refuses the push.
    // The value is returned as the full 64 bits, with no step through a signed integer or a
    // double.
    if (value->kind() == Kind::Unsigned) return value->as_unsigned();
    return std::unexpected(model::ExchangeError::deserialization("depth version not an unsigned integer"));
}

// The piece of a dotted channel or topic after `skip` dots, up to the next dot.
std::string_view pushed_dotted_piece(std::string_view text, size_t skip) {
    // Each pass cuts the text just behind its next dot. From "market.btcusdt.trade.detail", skip 1
    // gives "btcusdt" and skip 2 gives "trade". With too few dots the result is empty, which
    // matches no kind.
    for (size_t i = 0; i < skip; ++i) {
        const size_t dot = text.find('.');
        if (dot == std::string_view::npos) return {};
        text.remove_prefix(dot + 1);
    }
    // In the last piece find returns npos, and substr then takes all that is left. The result is a
    // view into the caller's text and must not outlive it.
    return text.substr(0, text.find('.'));
}

// Price, amount and side are needed, and the first of them that fails supplies the error the
// caller sees. The time is less strict: it is taken from the row's own "ts" by stream_time and has
// no error path here.
Read<Event> pushed_trade_row(const BufferedValue& row, const model::Symbol& symbol) {
    const std::string* direction = optional_stream_text(row, "direction");
    auto price = json_decimal_field(row, "price");
    if (!price) return std::unexpected(std::move(price.error()));
    auto quantity = json_decimal_field(row, "amount");
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    // A missing direction is passed on as an empty text, so htx_side_from_type judges it in the
    // same way as an unknown word.
    auto side = htx_side_from_type(direction != nullptr ? std::string_view(*direction) : "");
    if (!side) return std::unexpected(std::move(side.error()));
    // A row that cannot be a trade loses the message, as a row that does not read does.
    if (const char* fault = trade_fault(*price, *quantity)) return std::unexpected(model::ExchangeError::deserialization(fault));
    return Event{model::TradePrint{symbol, *price, *quantity, *side, stream_time(row, "ts")}};
}

Read<std::vector<Event>> pushed_market_message(const BufferedValue& message, const std::string& channel,
                                        const SymbolMap& symbols) {
    // For "market.btcusdt.depth.step0" piece 2 is "depth" and piece 1, "btcusdt", is looked up in
    // the symbol map. What follows the kind is not looked at, so another depth step would be
    // decoded in the same way.
    const std::string_view kind = pushed_dotted_piece(channel, 2);
    const model::Symbol symbol = resolve_symbol(symbols, pushed_dotted_piece(channel, 1));
    const BufferedValue* tick = find_member(message, "tick");
    // Stands in for a missing "tick", so the branches can look members up without testing a
    // pointer each time. It is shared between calls and never written.
    static const BufferedValue no_tick;
    const BufferedValue& t = tick != nullptr ? *tick : no_tick;
    const int64_t time = stream_time(message, "ts");
    std::vector<Event> events;

    if (kind == "depth") {
        // Each push holds the whole book at its step: a snapshot, so a level that left the book
        // leaves the terminal's book too. A push with any row or member that does not read is
        // refused whole (a book with a level missing is a wrong book), and the next push, which
        // is again the whole book, puts the terminal's book right.
        auto bids = parse_depth_levels(find_member(t, "bids"));
        if (!bids) return std::unexpected(std::move(bids.error()));
        auto asks = parse_depth_levels(find_member(t, "asks"));
        if (!asks) return std::unexpected(std::move(asks.error()));
        // The version comes from the tick but the time from the message around it. Both are
        // checked before the book is built, so no half-read book can reach the events.
        auto version = pushed_book_version(t);
        if (!version) return std::unexpected(std::move(version.error()));
        auto book_time = pushed_book_time(message);
        if (!book_time) return std::unexpected(std::move(book_time.error()));
        model::OrderBookSnapshot book{symbol, *version, std::move(*bids), std::move(*asks), *book_time};
        // The hot scan makes the same call on its book before sending it. The two readers must
        // give the same events for the same push, so a change to this step belongs in both.
        drop_empty_levels(book);
        events.push_back(Event{std::move(book)});
    } else if (kind == "trade") {
        const BufferedValue* rows = find_member(t, "data");
        // A trade push without a list of rows yields no events and no error, unlike a list that
        // holds a bad row.
        if (rows == nullptr || rows->kind() != Kind::List) return events;
        events.reserve(rows->as_list().size());
        for (const BufferedValue& row : rows->as_list()) {
            auto trade = pushed_trade_row(row, symbol);
            // Trades already collected from this message are dropped with the error, so the caller
            // gets either the whole push or none of it.
            if (!trade) return std::unexpected(std::move(trade.error()));
            events.push_back(std::move(*trade));
        }
    } else if (kind == "ticker") {
        // "lastPrice" is tried first and "close" is the fallback, both when "lastPrice" is missing
        // and when it does not read. If "close" fails too, its error is returned, because a ticker
        // without a last price is not sent.
        std::optional<Decimal> last = pushed_optional_decimal(find_member(t, "lastPrice"));
        if (!last) {
            auto close = json_decimal_field(t, "close");
            if (!close) return std::unexpected(std::move(close.error()));
            last = *close;
        }
        // "vol" is the quote turnover; the volume is the base, "amount", as the REST ticker reads it.
        events.push_back(Event{model::Ticker{symbol, *last, pushed_field_or_zero(t, "bid"), pushed_field_or_zero(t, "ask"),
                                             pushed_field_or_zero(t, "amount"), time}});
    } else if (kind == "detail") {
        // Here "close" is the only source of the last price. "bid" and "ask" are lists in this
        // channel, so pushed_level_price takes their first entry, where the "ticker" branch reads
        // plain fields.
        auto last = json_decimal_field(t, "close");
        if (!last) return std::unexpected(std::move(last.error()));
        events.push_back(Event{model::Ticker{symbol, *last, pushed_level_price(t, "bid"), pushed_level_price(t, "ask"),
                                             pushed_field_or_zero(t, "amount"), time}});
    }
    // A channel whose kind matched no branch ends here with an empty list, which is not an error.
    return events;
}

// The symbol, type, status and id must be present, and they are checked before an order is built,
// so each missing one has its own error text. The amounts and prices are optional and fall back to
// zero or unset.
Read<model::Order> pushed_spot_order(const BufferedValue& data) {
    const auto missing = [](std::string_view text) { return std::unexpected(model::ExchangeError::deserialization(std::string(text))); };
    const std::string* market = optional_stream_text(data, "symbol");
    if (market == nullptr) return missing("missing order symbol");
    const std::string* type = optional_stream_text(data, "type");
    if (type == nullptr) return missing("missing order type");
    const std::string* state = optional_stream_text(data, "orderStatus");
    if (state == nullptr) return missing("missing orderStatus");
    const BufferedValue* id = find_member(data, "orderId");
    if (id == nullptr || !(id->kind() == Kind::Text || pushed_is_number(*id))) return missing("missing orderId");

    model::Order order;
    // A numeric id is written out by compact_json instead of going through the double used for
    // prices, which could round a long id into that of another order.
    order.id = id->kind() == Kind::Text ? id->as_text() : compact_json(*id);
    // An empty client id counts as none, so the order's field stays unset instead of holding an
    // empty text.
    if (const std::string* client = optional_stream_text(data, "clientOrderId"); client != nullptr && !client->empty())
        order.client_order_id = *client;
    order.symbol = htx_split_spot_symbol(*market);
    // The one "type" text carries both the side and the order type, so it is read twice, and a
    // failure of either reading refuses the order.
    auto side = htx_side_from_type(*type);
    if (!side) return std::unexpected(std::move(side.error()));
    auto order_type = htx_order_type_from_text(*type);
    if (!order_type) return std::unexpected(std::move(order_type.error()));
    auto status = htx_spot_order_status(*state);
    if (!status) return std::unexpected(std::move(status.error()));
    order.side = *side;
    order.order_type = *order_type;
    order.status = *status;
    order.quantity = pushed_field_or_zero(data, "orderSize");
    // An order with nothing executed yet may come without "execAmt"; a missing or unreadable
    // amount counts as zero filled.
    order.filled_quantity = pushed_optional_decimal(find_member(data, "execAmt")).value_or(Decimal{});
    order.price = pushed_positive_field(data, "orderPrice");
    order.average_price = pushed_positive_field(data, "tradePrice");
    return order;
}

Read<model::Balance> pushed_account_balance(const BufferedValue& data) {
    const std::string* currency = optional_stream_text(data, "currency");
    if (currency == nullptr) return std::unexpected(model::ExchangeError::deserialization("missing balance currency"));
    const std::optional<Decimal> available = pushed_optional_decimal(find_member(data, "available"));
    const std::optional<Decimal> total = pushed_optional_decimal(find_member(data, "balance"));
    // With available 3 and balance 5 the result is 3 free and 2 locked. With only balance 5 the
    // whole 5 counts as free and nothing as locked. With neither member both amounts are zero, and
    // the balance is still returned.
    model::Balance balance{*currency, available ? *available : total.value_or(Decimal{}), Decimal{}};
    if (available && total) {
        // A difference outside the decimal range, or below zero, locks nothing.
        if (auto locked = model::checked_sub(*total, *available); locked && !locked->is_negative()) balance.locked = *locked;
    }
    return balance;
}

Read<std::vector<Event>> pushed_private_message(const BufferedValue& message) {
    const std::string* ch = optional_stream_text(message, "ch");
    const std::string_view channel = ch != nullptr ? std::string_view(*ch) : "";
    const BufferedValue* data = find_member(message, "data");
    static const BufferedValue null_data;
    const BufferedValue& d = data != nullptr ? *data : null_data;
    std::vector<Event> events;
    // Seven is the length of "orders#", so a shorter channel can match neither prefix. A missing
    // "ch" was turned into an empty text above and ends here too, with no events and no error.
    if (channel.size() < 7) return events;
    // Only the prefix is compared. What follows the "#" is not used, since the order takes its
    // symbol from the data.
    if (channel.starts_with("orders#")) {
        auto order = pushed_spot_order(d);
        if (!order) return std::unexpected(std::move(order.error()));
        events.push_back(Event{std::move(*order)});
    } else if (channel.size() >= 15 && channel.starts_with("accounts.update")) {
        auto balance = pushed_account_balance(d);
        if (!balance) return std::unexpected(std::move(balance.error()));
        // The event holds a list of balances, so the single one is wrapped in a list of one. The
        // swap decoder sends the same kind of event with several entries.
        events.push_back(Event{std::vector<model::Balance>{std::move(*balance)}});
    }
    return events;
}

// Reads its fields from the top of the message and not from a "data" member, so each name used
// here must also stand in the member list of htx_read_message. An order lacking its contract,
// direction or id gives none instead of an error.
std::optional<model::Order> pushed_swap_order(const BufferedValue& message) {
    const std::string* contract = optional_stream_text(message, "contract_code");
    const std::string* direction = optional_stream_text(message, "direction");
    if (contract == nullptr || direction == nullptr) return std::nullopt;
    model::Order order;
    // The text form of the id is preferred and the integer form is the fallback. Without either
    // the order is given up, because nothing could match it to a known one.
    if (const std::string* id = optional_stream_text(message, "order_id_str")) order.id = *id;
    else if (auto number = pushed_signed_integer(message, "order_id")) order.id = std::to_string(*number);
    else return std::nullopt;
    if (const std::string* client = optional_stream_text(message, "client_order_id")) order.client_order_id = *client;
    else if (auto number = pushed_signed_integer(message, "client_order_id")) order.client_order_id = std::to_string(*number);
    // "BTC-USDT" is split at its first dash into "BTC" and "USDT". A code with no dash goes in
    // whole as the first part, with an empty second part.
    const size_t dash = contract->find('-');
    order.symbol = dash == std::string::npos ? create_symbol(*contract, "")
                                             : create_symbol(std::string_view(*contract).substr(0, dash),
                                                             std::string_view(*contract).substr(dash + 1));
    order.side = *direction == "sell" ? model::Side::Sell : model::Side::Buy;
    const std::string* price_type = optional_stream_text(message, "order_price_type");
    order.order_type = price_type != nullptr && *price_type == "limit" ? model::OrderType::Limit : model::OrderType::Market;
    // The private stream's own status numbers, which differ from the REST rows' ones.
    order.status = model::OrderStatus::New;
    // 4 gives partially filled, 5 and 7 give canceled, and 6 gives filled. Any other number, and a
    // status that is missing or no integer, leaves the New set just above.
    if (auto status = pushed_signed_integer(message, "status")) {
        switch (*status) {
            case 4: order.status = model::OrderStatus::PartiallyFilled; break;
            case 5:
            case 7: order.status = model::OrderStatus::Canceled; break;
            case 6: order.status = model::OrderStatus::Filled; break;
            default: break;
        }
    }
    order.quantity = pushed_decimal_or_zero(message, "volume");
    order.filled_quantity = pushed_decimal_or_zero(message, "trade_volume");
    // pushed_decimal_or_zero gives zero for a price that is missing or does not read, so the test
    // against zero keeps the field unset in those cases as well as for a real 0.
    if (Decimal price = pushed_decimal_or_zero(message, "price"); price > Decimal{}) order.price = price;
    if (Decimal average = pushed_decimal_or_zero(message, "trade_avg_price"); average > Decimal{}) order.average_price = average;
    return order;
}

// The rows must be a list, which pushed_rows has checked for the caller. A row that names no asset
// is skipped, and an amount that does not read becomes zero. The frozen margin is taken as sent,
// not worked out by subtraction as for the spot account.
std::vector<model::Balance> pushed_swap_balances(const BufferedValue& rows) {
    std::vector<model::Balance> balances;
    for (const BufferedValue& row : rows.as_list()) {
        const std::string* asset = optional_stream_text(row, "margin_asset");
        if (asset == nullptr) continue;
        balances.push_back(model::Balance{*asset, pushed_decimal_or_zero(row, "margin_available"),
                                          pushed_decimal_or_zero(row, "margin_frozen")});
    }
    return balances;
}

// A "notify" message's topic, or none for anything else (login and subscribe replies).
const std::string* pushed_topic(const BufferedValue& message) {
    const std::string* op = optional_stream_text(message, "op");
    if (op == nullptr || *op != "notify") return nullptr;
    return optional_stream_text(message, "topic");
}

// A member that is missing and one that is no list both give null, so a caller that gets a pointer
// can use as_list without another check.
const BufferedValue* pushed_rows(const BufferedValue& message) {
    const BufferedValue* rows = find_member(message, "data");
    return rows != nullptr && rows->kind() == Kind::List ? rows : nullptr;
}

// Appends to the caller's list. Each row stands alone: one that cannot be read is passed over and
// the rows around it are still sent.
void pushed_liquidations(const BufferedValue& rows, const SymbolMap& symbols, std::vector<Event>& events) {
    for (const BufferedValue& row : rows.as_list()) {
        const BufferedValue* price = find_member(row, "price");
        const BufferedValue* volume = find_member(row, "volume");
        const std::string* contract = optional_stream_text(row, "contract_code");
        const std::string* direction = optional_stream_text(row, "direction");
        // Price and volume must be JSON numbers here; a row with either written as text is
        // skipped.
        if (price == nullptr || volume == nullptr || !pushed_is_number(*price) || !pushed_is_number(*volume) || contract == nullptr ||
            direction == nullptr)
            continue;
        auto side = htx_side_from_type(*direction);
        const std::optional<Decimal> p = pushed_float_decimal(*price);
        const std::optional<Decimal> q = pushed_float_decimal(*volume);
        if (!side || !p || !q) continue;
        events.push_back(Event{model::DerivativesEvent{
            model::Liquidation{resolve_symbol(symbols, *contract), *side, *p, *q, stream_time(row, "created_at")}}});
    }
}

void pushed_funding_rates(const BufferedValue& rows, const SymbolMap& symbols, std::vector<Event>& events) {
    for (const BufferedValue& row : rows.as_list()) {
        const std::string* contract = optional_stream_text(row, "contract_code");
        const std::string* rate_text = optional_stream_text(row, "funding_rate");
        // The rate must be a text in this channel. A row without one, or with one that does not
        // parse, is skipped, since a rate of zero would look like a real one.
        if (contract == nullptr || rate_text == nullptr) continue;
        auto rate = parse_decimal(*rate_text);
        if (!rate) continue;
        // The time is a text as well, and a row without it is still sent, with time 0.
        const std::string* time = optional_stream_text(row, "funding_time");
        // The channel carries no mark price.
        events.push_back(Event{model::DerivativesEvent{model::FundingRate{
            resolve_symbol(symbols, *contract), *rate, Decimal{}, time != nullptr ? i64_text_or_zero(*time) : 0}}});
    }
}

}  // namespace

// Knows three forms of ping and answers the first that matches; none means the message is no ping
// and may go to a decoder. The form decides where the echoed value is found: {"ping":1500} is
// answered with {"pong":1500}.
std::optional<std::string> htx_pong_for_value(const BufferedValue& message) {
    if (message.kind() != Kind::Object) return std::nullopt;
    // Works on a copy, because the message is const and is still needed by the decoder when it is
    // no ping. A missing value is written as null, which keeps the answer valid JSON.
    const auto written = [](const BufferedValue* value) {
        if (value == nullptr) return std::string("null");
        BufferedValue ordered = *value;
        order_document(ordered);
        return compact_json(ordered);
    };
    if (const BufferedValue* ping = find_member(message, "ping")) return "{\"pong\":" + written(ping) + "}";
    if (const std::string* op = optional_stream_text(message, "op"); op != nullptr && *op == "ping")
        return "{\"op\":\"pong\",\"ts\":" + written(find_member(message, "ts")) + "}";
    // In this form the time sits one level down: {"action":"ping","data":{"ts":1500}} gives
    // {"action":"pong","data":{"ts":1500}}.
    if (const std::string* action = optional_stream_text(message, "action"); action != nullptr && *action == "ping") {
        const BufferedValue* data = find_member(message, "data");
        return "{\"action\":\"pong\",\"data\":{\"ts\":" + written(data != nullptr ? find_member(*data, "ts") : nullptr) +
               "}}";
    }
    return std::nullopt;
}

// The list names top-level members only; those inside "tick" or "data" are not in it. A decoder
// that begins to read another top-level member needs the name added here, or it may find the
// member absent.
std::expected<BufferedValue, model::ExchangeError> htx_read_message(std::string_view text) {
    // Every member a decoder or the ping check reads at the top of a message of any stream.
    static constexpr model::KeptMember message_members[] = {
        {"ping"},   {"op"},           {"ts"},           {"action"},          {"data"},        {"ch"},          {"tick"},
        {"topic"},  {"contract_code"}, {"direction"},   {"order_id_str"},    {"order_id"},    {"client_order_id"},
        {"order_price_type"}, {"status"}, {"volume"},   {"trade_volume"},    {"price"},       {"trade_avg_price"}};
    static constexpr model::KeptValue message_keep{message_members};
    return parse_stream_message(text, message_keep);
}

// For a caller that holds only the text. A text that does not parse gives none, just like a
// message that is no ping. A caller that will also decode should parse once and use
// htx_pong_for_value.
std::optional<std::string> htx_pong_for(std::string_view text) {
    auto message = htx_read_message(text);
    return message ? htx_pong_for_value(*message) : std::nullopt;
}

std::expected<std::vector<Event>, model::ExchangeError> htx_decode_message_value(const BufferedValue& message,
                                                                          const SymbolMap& symbols) {
    if (message.kind() != Kind::Object) return std::vector<Event>{};
    // Tested before the market channels, because private pushes carry a "ch" too and would
    // otherwise be taken for market data.
    if (const std::string* action = optional_stream_text(message, "action"); action != nullptr && *action == "push")
        return pushed_private_message(message);
    const std::string* channel = optional_stream_text(message, "ch");
    // A message without a channel yields an empty list, so only a decoder's own failure comes back
    // as an error.
    if (channel == nullptr) return std::vector<Event>{};
    return pushed_market_message(message, *channel, symbols);
}

std::expected<std::vector<Event>, model::ExchangeError> htx_decode_message(std::string_view text, const SymbolMap& symbols) {
    auto message = htx_read_message(text);
    if (!message) return std::unexpected(std::move(message.error()));
    return htx_decode_message_value(*message, symbols);
}

std::vector<Event> htx_decode_swap_notification(const BufferedValue& message) {
    std::vector<Event> events;
    const std::string* topic = pushed_topic(message);
    if (topic == nullptr) return events;
    // The kind is the first piece of this topic, so "orders_cross.btc-usdt" gives "orders_cross";
    // in the derivatives topics it is the third.
    const std::string_view kind = std::string_view(*topic).substr(0, topic->find('.'));
    if (kind == "accounts_cross") {
        const BufferedValue* rows = pushed_rows(message);
        if (rows == nullptr) return events;
        std::vector<model::Balance> balances = pushed_swap_balances(*rows);
        // When no row named an asset no event is sent, so an empty list is not mistaken for an
        // account that holds nothing.
        if (!balances.empty()) events.push_back(Event{std::move(balances)});
    } else if (kind == "orders_cross") {
        if (auto order = pushed_swap_order(message)) events.push_back(Event{std::move(*order)});
    }
    return events;
}

std::vector<Event> htx_decode_derivatives_notification(const BufferedValue& message, const SymbolMap& symbols,
                                                       const DerivativesWatch& watch) {
    std::vector<Event> events;
    const std::string* topic = pushed_topic(message);
    const BufferedValue* rows = pushed_rows(message);
    if (topic == nullptr || rows == nullptr) return events;
    // In a topic such as "public.BTC-USDT.funding_rate" piece 1 is the contract and piece 2 the
    // kind.
    const std::string_view contract = pushed_dotted_piece(*topic, 1);
    const std::string_view kind = pushed_dotted_piece(*topic, 2);
    // The contract must be watched for this very stream: a watch on its funding does not let its
    // liquidations through. A push for anything not watched is dropped without an error.
    if (kind == "liquidation_orders" && is_subscribed(watch, contract, DerivativeStream::Liquidation))
        pushed_liquidations(*rows, symbols, events);
    else if (kind == "funding_rate" && is_subscribed(watch, contract, DerivativeStream::Funding))
        pushed_funding_rates(*rows, symbols, events);
    return events;
}

}  // namespace tarvex::exchanges::htx
