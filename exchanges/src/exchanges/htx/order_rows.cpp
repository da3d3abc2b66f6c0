// The order rows of the spot and the linear-swap REST interface, and the small readers the
// stream decoders share with them: the side of a type text, the spot order states, the split of
// a spot market text and the decimal member.
#include "exchanges/htx/adapter.hpp"
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/reply_readers.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/model/quoted.hpp"

namespace tarvex::exchanges::htx {
namespace {

using model::BufferedValue;
using model::OrderStatus;
using Kind = model::BufferedValue::Kind;

std::string_view order_row_text(const BufferedValue& row, std::string_view key) {
    const BufferedValue* value = find_member(row, key);
    return value != nullptr && value->kind() == Kind::Text ? std::string_view(value->as_text()) : std::string_view{};
}

model::Decimal order_row_decimal(const BufferedValue& row, std::string_view key) {
    auto value = json_decimal_field(row, key);
    return value ? *value : model::Decimal{};
}

std::optional<model::Decimal> order_row_positive(const BufferedValue& row, std::string_view key) {
    auto value = json_decimal_field(row, key);
    if (!value || !(*value > model::Decimal{})) return std::nullopt;
    return *value;
}

// The futures row id: "order_id_str" when a text (an empty one included), else "order_id" as
// signed digits.
std::string order_row_futures_id(const BufferedValue& row) {
    if (const BufferedValue* id = find_member(row, "order_id_str"); id != nullptr && id->kind() == Kind::Text)
        return id->as_text();
    const BufferedValue* id = find_member(row, "order_id");
    if (id == nullptr) return {};
    const std::optional<int64_t> number = json_signed_integer(*id);
    return number ? std::to_string(*number) : std::string();
}

OrderStatus order_row_futures_status(const BufferedValue& row) {
    const BufferedValue* status = find_member(row, "status");
    if (status == nullptr || status->kind() != Kind::Unsigned) return OrderStatus::New;
    switch (status->as_unsigned()) {
        case 3: return OrderStatus::PartiallyFilled;
        case 4:
        case 7: return OrderStatus::Canceled;
        case 6: return OrderStatus::Filled;
        default: return OrderStatus::New;
    }
}

}  // namespace

std::expected<model::Side, model::ExchangeError> htx_side_from_type(std::string_view text) {
    const std::string_view side = text.substr(0, text.find('-'));
    if (side == "buy") return model::Side::Buy;
    if (side == "sell") return model::Side::Sell;
    return std::unexpected(model::ExchangeError::deserialization("unknown order type " + model::quoted_short(text)));
}

std::expected<model::OrderType, model::ExchangeError> htx_order_type_from_text(std::string_view text) {
    if (text.find("market") != std::string_view::npos) return model::OrderType::Market;
    if (text.find("limit") != std::string_view::npos) return model::OrderType::Limit;
    return std::unexpected(model::ExchangeError::deserialization("unknown order type " + model::quoted_short(text)));
}

std::expected<OrderStatus, model::ExchangeError> htx_spot_order_status(std::string_view text) {
    if (text == "created" || text == "submitted") return OrderStatus::New;
    if (text == "partial-filled") return OrderStatus::PartiallyFilled;
    if (text == "filled") return OrderStatus::Filled;
    if (text == "canceled" || text == "cancelling" || text == "partial-canceled") return OrderStatus::Canceled;
    return std::unexpected(model::ExchangeError::deserialization("unknown state " + model::quoted_short(text)));
}

model::Symbol htx_split_spot_symbol(std::string_view text) {
    for (std::string_view quote : {"usdt", "usdc", "eur", "btc", "eth", "usd"}) {
        if (text.size() > quote.size() && text.ends_with(quote))
            return create_symbol(text.substr(0, text.size() - quote.size()), quote);
    }
    return create_symbol(text, "");
}

std::expected<model::Order, model::ExchangeError> htx_spot_order_from_row(model::Symbol symbol, const BufferedValue& row) {
    const std::string_view type = order_row_text(row, "type");
    const std::string_view state = order_row_text(row, "state");
    model::Order order;
    if (const BufferedValue* id = find_member(row, "id")) order.id = htx_id_text(*id);
    if (const std::string_view client = order_row_text(row, "client-order-id"); !client.empty())
        order.client_order_id = std::string(client);
    order.filled_quantity = order_row_decimal(row, "field-amount");
    auto side = htx_side_from_type(type);
    if (!side) return std::unexpected(std::move(side.error()));
    auto order_type = htx_order_type_from_text(type);
    if (!order_type) return std::unexpected(std::move(order_type.error()));
    auto status = htx_spot_order_status(state);
    if (!status) return std::unexpected(std::move(status.error()));
    auto quantity = json_decimal_field(row, "amount");
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    order.side = *side;
    order.order_type = *order_type;
    order.status = *status;
    // A buy-market row's "amount" is the quote currency it spends; its base is what it filled.
    const bool spends_quote = *side == model::Side::Buy && *order_type == model::OrderType::Market;
    order.quantity = spends_quote ? order.filled_quantity : *quantity;
    order.price = order_row_positive(row, "price");
    order.symbol = std::move(symbol);
    return order;
}

std::expected<model::Order, model::ExchangeError> htx_futures_order_from_row(model::Symbol symbol, const BufferedValue& row) {
    model::Order order;
    order.id = order_row_futures_id(row);
    const std::string_view price_type = order_row_text(row, "order_price_type");
    order.order_type = price_type.find("limit") != std::string_view::npos || price_type == "post_only"
                           ? model::OrderType::Limit
                           : model::OrderType::Market;
    order.status = order_row_futures_status(row);
    order.quantity = order_row_decimal(row, "volume");
    order.filled_quantity = order_row_decimal(row, "trade_volume");
    order.price = order_row_positive(row, "price");
    order.average_price = order_row_positive(row, "trade_avg_price");
    auto side = htx_side_from_type(order_row_text(row, "direction"));
    if (!side) return std::unexpected(std::move(side.error()));
    order.side = *side;
    order.symbol = std::move(symbol);
    return order;
}

}  // namespace tarvex::exchanges::htx
