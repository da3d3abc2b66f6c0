#include "tarvex/exchanges/order_request.hpp"

namespace tarvex::exchanges {

std::expected<void, ExchangeError> check_order(const OrderRequest& request, StopOrders stops) {
    using model::OrderType;
    const model::Decimal zero;
    const OrderType type = request.order_type;
    const bool limit_kind = type == OrderType::Limit || type == OrderType::StopLimit;
    const bool stop_kind = type == OrderType::StopMarket || type == OrderType::StopLimit;

    if (!(request.quantity > zero)) return std::unexpected(ExchangeError::invalid_order("quantity must be positive"));
    if (limit_kind && !request.price) return std::unexpected(ExchangeError::invalid_order("limit order requires a price"));
    if (limit_kind && !(*request.price > zero)) return std::unexpected(ExchangeError::invalid_order("price must be positive"));
    if (stops == StopOrders::Placed && stop_kind && !request.stop_price) {
        return std::unexpected(ExchangeError::invalid_order("stop order requires a stop price"));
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

}  // namespace tarvex::exchanges
