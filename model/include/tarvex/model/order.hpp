#pragma once
// The state of one order at a venue, with its type and status enumerations.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/symbol.hpp"

namespace tarvex::model {

// Variants in declaration order; the value is the variant number.
enum class OrderType : uint8_t { Market, Limit, StopMarket, StopLimit };
enum class OrderStatus : uint8_t { New, PartiallyFilled, Filled, Canceled, Rejected, Expired };

inline constexpr std::string_view order_type_names[] = {"Market", "Limit", "StopMarket", "StopLimit"};
inline constexpr std::string_view order_status_names[] = {"New",      "PartiallyFilled", "Filled",
                                                          "Canceled", "Rejected",        "Expired"};
inline std::string_view order_type_name(OrderType t) { return order_type_names[static_cast<size_t>(t)]; }
inline std::string_view order_status_name(OrderStatus s) { return order_status_names[static_cast<size_t>(s)]; }

JsonResult<OrderType> order_type_from_buffered(BufferedValue&& value);
JsonResult<OrderStatus> order_status_from_buffered(BufferedValue&& value);

struct Order {
    std::string id;  // the venue's identifier
    std::optional<std::string> client_order_id;
    Symbol symbol;
    Side side = Side::Buy;
    OrderType order_type = OrderType::Market;
    OrderStatus status = OrderStatus::New;
    Decimal quantity;
    Decimal filled_quantity;
    std::optional<Decimal> price;          // the limit price
    std::optional<Decimal> average_price;  // of the fills

    static JsonResult<Order> from_buffered(BufferedValue&& value);
    friend bool operator==(const Order&, const Order&) = default;
};

// Written form: the ten fields in declaration order, without the enclosing braces; an absent
// optional value as null.
void append_json_fields(std::string& out, const Order& order);

}  // namespace tarvex::model
