// The order rows of the spot REST interface and of the V5 linear-swap interface, and the small
// readers the stream decoders share with them: the side of a type text, the spot order states,
// the split of a spot market text and the decimal member.
#include "exchanges/htx/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/reply_document.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges::htx {
namespace {

using model::BufferedValue;
using model::OrderStatus;
using Kind = model::BufferedValue::Kind;

// A missing member and one that is not text both read as empty, so callers can't tell them apart.
// The view points into the row and is valid no longer than the row is.
std::string_view order_row_text(const BufferedValue& row, std::string_view key) {
    const BufferedValue* value = find_member(row, key);
    return value != nullptr && value->kind() == Kind::Text ? std::string_view(value->as_text()) : std::string_view{};
}

// A missing or unreadable amount counts as zero, which suits members whose absence should not fail
// the order. Required amounts are read with json_decimal_field directly.
model::Decimal order_row_decimal(const BufferedValue& row, std::string_view key) {
    auto value = json_decimal_field(row, key);
    return value ? *value : model::Decimal{};
}

// Missing, unreadable, zero and negative values all become no value, so a price of "0" is never
// shown as a real price.
std::optional<model::Decimal> order_row_positive(const BufferedValue& row, std::string_view key) {
    auto value = json_decimal_field(row, key);
    if (!value || !(*value > model::Decimal{})) return std::nullopt;
    return *value;
}

// The six states of a V5 order, as texts; anything else, a number included, is refused.
std::expected<OrderStatus, model::ExchangeError> order_row_swap_state(const BufferedValue& row) {
    // An absent state gets its own error, apart from the one for a state that is present but
    // unknown.
    const BufferedValue* state = find_member(row, "state");
    if (state == nullptr) return std::unexpected(model::ExchangeError::deserialization("missing field \"state\""));
    if (state->kind() == Kind::Text) {
        // A partially cancelled order is final and maps to Canceled; the part that was done is
        // still seen in its filled quantity.
        constexpr std::pair<std::string_view, OrderStatus> states[] = {
            {"new", OrderStatus::New},       {"partially_filled", OrderStatus::PartiallyFilled},
            {"filled", OrderStatus::Filled}, {"partially_canceled", OrderStatus::Canceled},
            {"canceled", OrderStatus::Canceled}, {"rejected", OrderStatus::Rejected}};
        for (const auto& [text, status] : states)
            if (state->as_text() == text) return status;
    }
    // A text quoted as every reader quotes one, any other value as its JSON.
    const std::string shown = state->kind() == Kind::Text ? model::quoted_short(state->as_text()) : quote_reply(*state);
    return std::unexpected(model::ExchangeError::deserialization("unknown state " + shown));
}

std::expected<model::OrderType, model::ExchangeError> order_row_swap_type(const BufferedValue& row) {
    const std::string_view type = order_row_text(row, "type");
    // A post-only order is a limit order in the model, and the distinction is not kept. A missing
    // type arrives as empty text and is refused below as unknown.
    if (type == "limit" || type == "post_only") return model::OrderType::Limit;
    if (type == "market") return model::OrderType::Market;
    return std::unexpected(model::ExchangeError::deserialization("unknown order type " + model::quoted_short(type)));
}

// Compares the whole text, unlike htx_side_from_type, because V5 rows carry side and type as
// separate members.
std::expected<model::Side, model::ExchangeError> order_row_swap_side(const BufferedValue& row) {
    const std::string_view side = order_row_text(row, "side");
    if (side == "buy") return model::Side::Buy;
    if (side == "sell") return model::Side::Sell;
    return std::unexpected(model::ExchangeError::deserialization("unknown side " + model::quoted_short(side)));
}

// The market of a row that came without one asked: its contract code, "BTC-USDT".
std::expected<model::Symbol, model::ExchangeError> order_row_contract(const BufferedValue& row) {
    // The member is required at this point, as nothing else in the row names the market; its error
    // is passed on unchanged.
    auto code = stream_text(row, "contract_code", KeyForm::Quoted);
    if (!code) return std::unexpected(std::move(code.error()));
    auto symbol = split_symbol(**code);
    if (!symbol) return std::unexpected(model::ExchangeError::deserialization("unknown contract code " + model::quoted_short(**code)));
    return *symbol;
}

}  // namespace

std::expected<model::Side, model::ExchangeError> htx_side_from_type(std::string_view text) {
    // Takes what stands before the first dash: "buy-limit-maker" gives "buy". Without a dash, find
    // returns npos and substr keeps the whole text, so a plain "sell" reads as well.
    const std::string_view side = text.substr(0, text.find('-'));
    if (side == "buy") return model::Side::Buy;
    if (side == "sell") return model::Side::Sell;
    return std::unexpected(model::ExchangeError::deserialization("unknown order type " + model::quoted_short(text)));
}

// Searches anywhere in the text, so "sell-limit-maker" and "buy-stop-limit" are both Limit. A text
// holding both words counts as Market, since that is tested first. One with neither, such as
// "buy-ioc", is refused.
std::expected<model::OrderType, model::ExchangeError> htx_order_type_from_text(std::string_view text) {
    if (text.find("market") != std::string_view::npos) return model::OrderType::Market;
    if (text.find("limit") != std::string_view::npos) return model::OrderType::Limit;
    return std::unexpected(model::ExchangeError::deserialization("unknown order type " + model::quoted_short(text)));
}

std::expected<OrderStatus, model::ExchangeError> htx_spot_order_status(std::string_view text) {
    if (text == "created" || text == "submitted") return OrderStatus::New;
    if (text == "partial-filled") return OrderStatus::PartiallyFilled;
    if (text == "filled") return OrderStatus::Filled;
    // A cancel still under way already counts as Canceled, and so does an order cancelled after a
    // partial fill.
    if (text == "canceled" || text == "cancelling" || text == "partial-canceled") return OrderStatus::Canceled;
    return std::unexpected(model::ExchangeError::deserialization("unknown state " + model::quoted_short(text)));
}

// Spot texts have no separator, so the quote is recognised by its ending: "btcusdt" splits into
// "btc" and "usdt", "ethbtc" into "eth" and "btc". The comparison is case-sensitive and expects
// the lower case that htx_spot_symbol_text writes.
model::Symbol htx_split_spot_symbol(std::string_view text) {
    for (std::string_view quote : {"usdt", "usdc", "eur", "btc", "eth", "usd"}) {
        // The size test keeps the base from being empty: a bare "usdt" is not split.
        if (text.size() > quote.size() && text.ends_with(quote))
            return create_symbol(text.substr(0, text.size() - quote.size()), quote);
    }
    // An unlisted quote is no error; the whole text becomes the base and the quote stays empty.
    return create_symbol(text, "");
}

// The caller supplies the market, which is not read from the row. One type text such as
// "buy-market" yields both the side and the order type.
std::expected<model::Order, model::ExchangeError> htx_spot_order_from_row(model::Symbol symbol, const BufferedValue& row) {
    const std::string_view type = order_row_text(row, "type");
    const std::string_view state = order_row_text(row, "state");
    model::Order order;
    // A row without an id is still accepted and leaves order.id at its default, whereas
    // htx_swap_order_from_row refuses one.
    if (const BufferedValue* id = find_member(row, "id")) order.id = htx_id_text(*id);
    if (const std::string_view client = order_row_text(row, "client-order-id"); !client.empty())
        order.client_order_id = std::string(client);
    // Read leniently, so a fill that is missing or does not parse shows as zero instead of failing
    // the order.
    order.filled_quantity = order_row_decimal(row, "field-amount");
    auto side = htx_side_from_type(type);
    if (!side) return std::unexpected(std::move(side.error()));
    auto order_type = htx_order_type_from_text(type);
    if (!order_type) return std::unexpected(std::move(order_type.error()));
    auto status = htx_spot_order_status(state);
    if (!status) return std::unexpected(std::move(status.error()));
    // Required even for a buy-market row, whose quantity is then taken from the fill instead.
    auto quantity = json_decimal_field(row, "amount");
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    order.side = *side;
    order.order_type = *order_type;
    order.status = *status;
    // A buy-market row's "amount" is the quote currency it spends; its base is what it filled.
    const bool spends_quote = *side == model::Side::Buy && *order_type == model::OrderType::Market;
    // A market buy spending 100 USDT that has filled 0.002 BTC gets a quantity of 0.002, not 100;
    // before any fill it is 0. A market sell keeps its "amount".
    order.quantity = spends_quote ? order.filled_quantity : *quantity;
    order.price = order_row_positive(row, "price");
    order.symbol = std::move(symbol);
    return order;
}

// Fails on the first required member that is missing or unknown: order id, side, type, state,
// volume and traded volume. Client id, price and average price may be absent.
std::expected<model::Order, model::ExchangeError> htx_swap_order_from_row(const std::optional<model::Symbol>& symbol,
                                                                   const BufferedValue& row) {
    model::Order order;
    // "id" is the row's place in the venue's paging and is null once the order is done.
    auto id = htx_id_member(row, "order_id");
    if (!id) return std::unexpected(missing_order_id_error());
    order.id = std::move(*id);
    order.client_order_id = htx_id_member(row, "client_order_id");
    auto side = order_row_swap_side(row);
    if (!side) return std::unexpected(std::move(side.error()));
    order.side = *side;
    auto type = order_row_swap_type(row);
    if (!type) return std::unexpected(std::move(type.error()));
    order.order_type = *type;
    auto status = order_row_swap_state(row);
    if (!status) return std::unexpected(std::move(status.error()));
    order.status = *status;
    auto volume = json_decimal_field(row, "volume");
    if (!volume) return std::unexpected(std::move(volume.error()));
    order.quantity = *volume;
    // Stricter than the spot row: a traded volume that does not read fails the order here and is
    // not taken as zero.
    auto filled = json_decimal_field(row, "trade_volume");
    if (!filled) return std::unexpected(std::move(filled.error()));
    order.filled_quantity = *filled;
    // A market order's price and an unfilled order's average read "0" or "": none.
    order.price = order_row_positive(row, "price");
    order.average_price = order_row_positive(row, "trade_avg_price");
    // The market the caller asked for wins, and "contract_code" is then not read at all, so a bad
    // code there can't fail the row. Without one, the code must be present and must split.
    if (symbol) {
        order.symbol = *symbol;
    } else {
        auto market = order_row_contract(row);
        if (!market) return std::unexpected(std::move(market.error()));
        order.symbol = std::move(*market);
    }
    return order;
}

}  // namespace tarvex::exchanges::htx
