// The order checks every adapter makes before anything is signed or sent, the order a venue
// accepted, and the quote amount of a spot market buy.
#include "tarvex/exchanges/decimals.hpp"
#include "tarvex/exchanges/order_checks.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/model/decimal_arith.hpp"

namespace tarvex::exchanges {

std::expected<void, model::ExchangeError> check_order(const OrderRequest& request, StopOrders stops) {
    using model::OrderType;
    const model::Decimal zero;
    const OrderType type = request.order_type;
    const bool limit_kind = type == OrderType::Limit || type == OrderType::StopLimit;
    const bool stop_kind = type == OrderType::StopMarket || type == OrderType::StopLimit;

    if (!(request.quantity > zero)) return std::unexpected(model::ExchangeError::invalid_order("quantity must be positive"));
    if (limit_kind && !request.price) return std::unexpected(model::ExchangeError::invalid_order("limit order requires a price"));
    if (limit_kind && !(*request.price > zero)) return std::unexpected(model::ExchangeError::invalid_order("price must be positive"));
    if (stops == StopOrders::Placed && stop_kind && !request.stop_price) {
        return std::unexpected(model::ExchangeError::invalid_order("stop order requires a stop price"));
    }
    return {};
}

model::Order accepted_order(const OrderRequest& request, std::string id, std::optional<std::string> client_order_id) {
    model::Order order;
    order.id = std::move(id);
    order.client_order_id = std::move(client_order_id);
    order.symbol = request.symbol;
    order.side = request.side;
    order.order_type = request.order_type;
    order.status = model::OrderStatus::New;
    order.quantity = request.quantity;
    order.price = request.price;
    return order;
}

namespace {

// The refusals of a spot market buy, one row per venue; each error text must outlive the error.
struct QuoteBuyRefusals {
    std::string_view missing_price;
    std::string_view price_not_positive;
    std::string_view inexact;
};

// In the order of `QuoteSizedBuys`.
constexpr QuoteBuyRefusals quote_buy_refusals[] = {
    {"Bitget: a spot market buy requires a price; the venue spends quantity x price of the quote currency",
     "Bitget: the price of a spot market buy must be positive",
     "Bitget: quantity x price of the spot market buy does not fit a decimal exactly"},
    {"Gate: a spot market buy requires a price; the venue spends quantity x price of the quote currency",
     "Gate: the price of a spot market buy must be positive",
     "Gate: quantity x price of the spot market buy does not fit a decimal exactly"},
    {"HTX: a spot market buy requires a price; the venue spends quantity x price of the quote currency",
     "HTX: the price of a spot market buy must be positive",
     "HTX: quantity x price of the spot market buy does not fit a decimal exactly"},
    {"Upbit: a spot market buy requires a price; the venue spends quantity x price of the quote currency",
     "Upbit: the price of a spot market buy must be positive",
     "Upbit: quantity x price of the spot market buy does not fit a decimal exactly"},
};

// The same value without trailing fraction zeros, so that only digits that count reach the
// product's scale.
model::Decimal without_trailing_zeros(const model::Decimal& value) {
    const std::optional<model::Decimal> plain = model::Decimal::parse(decimal_to_plain_text(value));
    return plain ? *plain : value;
}

}  // namespace

std::expected<std::optional<model::Decimal>, model::ExchangeError> market_buy_quote_amount(const OrderRequest& request,
                                                                                    QuoteSizedBuys venue) {
    if (request.order_type != model::OrderType::Market || request.side != model::Side::Buy) return std::nullopt;
    const QuoteBuyRefusals& refusals = quote_buy_refusals[static_cast<size_t>(venue)];
    if (!request.price) return std::unexpected(model::ExchangeError::invalid_order(refusals.missing_price));
    if (!(*request.price > model::Decimal{}))
        return std::unexpected(model::ExchangeError::invalid_order(refusals.price_not_positive));
    const model::Decimal quantity = without_trailing_zeros(request.quantity);
    const model::Decimal price = without_trailing_zeros(*request.price);
    // A product that had to drop digits would spend another amount than the one asked for.
    const std::optional<model::Decimal> amount = model::checked_mul(quantity, price);
    if (!amount || amount->scale() != quantity.scale() + price.scale())
        return std::unexpected(model::ExchangeError::invalid_order(refusals.inexact));
    return *amount;
}

}  // namespace tarvex::exchanges
