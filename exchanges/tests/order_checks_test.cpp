// The order checks every adapter makes before anything is signed or sent.
#include <gtest/gtest.h>

#include <optional>

#include "tarvex/exchanges/order_checks.hpp"
#include "tarvex/exchanges/order_request.hpp"

namespace tarvex::exchanges {
namespace order_checks_test {

using model::Decimal;
using model::OrderType;

// The parse result is dereferenced unchecked, so pass only text that parses as a Decimal; a
// malformed literal would be undefined behaviour, not a failed expectation.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// An empty price or stop price leaves that field of the request unset, which is a different case
// from a zero: a limit order without a price and one at 0.000 are refused with different messages.
// An empty refusal means the order must pass.
struct Case {
    const char* name;
    OrderType type;
    const char* quantity;
    std::optional<const char*> price;
    std::optional<const char*> stop_price;
    std::optional<std::string_view> refusal;  // with stop orders checked
};

// The limit order of quantity -1 breaks two rules at once, and its expected message shows that the
// quantity is judged before the price. A row that breaks one rule only shows that the rule exists,
// so a change to the order of the checks needs rows like that one.
TEST(OrderChecksTest, RequestsAreRefusedInTheOrderOfTheChecks) {
    const Case cases[] = {
        {"market order", OrderType::Market, "0.5", std::nullopt, std::nullopt, std::nullopt},
        {"market order with a price", OrderType::Market, "1", "100", std::nullopt, std::nullopt},
        {"zero quantity", OrderType::Market, "0", std::nullopt, std::nullopt, "quantity must be positive"},
        {"negative quantity before a missing price", OrderType::Limit, "-1", std::nullopt, std::nullopt,
         "quantity must be positive"},
        {"limit without price", OrderType::Limit, "1", std::nullopt, std::nullopt, "limit order requires a price"},
        {"limit at zero", OrderType::Limit, "1", "0.000", std::nullopt, "price must be positive"},
        {"limit", OrderType::Limit, "1", "25000.5", std::nullopt, std::nullopt},
        {"stop limit without stop price", OrderType::StopLimit, "1", "100", std::nullopt,
         "stop order requires a stop price"},
        {"stop limit without price", OrderType::StopLimit, "1", std::nullopt, "90", "limit order requires a price"},
        {"stop market without stop price", OrderType::StopMarket, "1", std::nullopt, std::nullopt,
         "stop order requires a stop price"},
        {"stop market", OrderType::StopMarket, "1", std::nullopt, "90", std::nullopt},
    };
    for (const Case& c : cases) {
        OrderRequest request;
        request.symbol = {"BTC", "USDT"};
        request.order_type = c.type;
        request.quantity = dec(c.quantity);
        if (c.price) request.price = dec(*c.price);
        if (c.stop_price) request.stop_price = dec(*c.stop_price);
        const auto checked = check_order(request);
        // An accepted request holds no error to compare, so the row ends here.
        if (!c.refusal) {
            EXPECT_TRUE(checked.has_value()) << c.name;
            continue;
        }
        // This has to stop the test instead of noting a failure and going on, since reading
        // error() from a result that holds a value is undefined. The rows after a failing one are
        // therefore not run.
        ASSERT_FALSE(checked.has_value()) << c.name;
        EXPECT_EQ(checked.error(), model::ExchangeError::invalid_order(*c.refusal)) << c.name;
    }
}

// One stop-market request without a stop price passes or fails by the second argument alone. The
// table above leaves that argument out and still expects the refusal, so the default has to behave
// as Placed does here.
TEST(OrderChecksTest, AVenueWithoutStopOrdersSkipsTheStopPriceCheck) {
    OrderRequest request;
    request.order_type = OrderType::StopMarket;
    request.quantity = dec("1");
    EXPECT_TRUE(check_order(request, StopOrders::NotPlaced).has_value());
    EXPECT_FALSE(check_order(request, StopOrders::Placed).has_value());
}

TEST(OrderChecksTest, AnAcceptedOrderIsTheRequestWithTheVenuesIdsAndNothingFilled) {
    OrderRequest request;
    request.symbol = {"BTC", "USDT"};
    request.side = model::Side::Sell;
    request.order_type = OrderType::StopLimit;
    request.quantity = dec("2");
    request.price = dec("7");
    request.stop_price = dec("8");
    request.client_order_id = "mine";
    const model::Order order = accepted_order(request, "42", std::nullopt);
    EXPECT_EQ(order.id, "42");
    // The request carries "mine", yet the order has no client id: it comes from the argument,
    // which is empty here, and is not filled in from the request. The last expectation shows the
    // same with "theirs".
    EXPECT_EQ(order.client_order_id, std::nullopt);
    EXPECT_EQ(order.symbol, request.symbol);
    EXPECT_EQ(order.side, model::Side::Sell);
    EXPECT_EQ(order.order_type, OrderType::StopLimit);
    EXPECT_EQ(order.status, model::OrderStatus::New);
    EXPECT_EQ(order.quantity, dec("2"));
    EXPECT_EQ(order.filled_quantity, model::Decimal{});
    EXPECT_EQ(order.price, dec("7"));
    EXPECT_EQ(order.average_price, std::nullopt);
    EXPECT_EQ(accepted_order(request, "", "theirs").client_order_id, std::optional<std::string>("theirs"));
}

TEST(OrderChecksTest, ASpotMarketBuySpendsQuantityTimesPriceExactly) {
    struct Case {
        const char* name;
        OrderType type;
        model::Side side;
        const char* quantity;
        std::optional<const char*> price;
        std::optional<const char*> amount;        // none: not a market buy, sized by its quantity
        std::optional<std::string_view> refusal;  // of Gate's
    };
    using model::Side;
    // The limits are approached from both sides. Fourteen fraction digits times fourteen give 28
    // and are accepted, while fifteen times fourteen would need 29 and are refused instead of
    // being rounded to zero. At the large end the quantity itself still parses, but its double
    // does not fit. A missing price and a price of zero or less have separate messages.
    const Case cases[] = {
        {"the product", OrderType::Market, Side::Buy, "0.0735", "68.02", "4.99947", std::nullopt},
        {"trailing zeros do not count", OrderType::Market, Side::Buy, "0.50000", "68000.00", "34000", std::nullopt},
        {"28 fraction digits", OrderType::Market, Side::Buy, "0.00000000000001", "0.00000000000001",
         "0.0000000000000000000000000001", std::nullopt},
        {"a sell stays in base", OrderType::Market, Side::Sell, "2", std::nullopt, std::nullopt, std::nullopt},
        {"a limit buy stays in base", OrderType::Limit, Side::Buy, "2", "5", std::nullopt, std::nullopt},
        {"a stop-market buy stays in base", OrderType::StopMarket, Side::Buy, "2", std::nullopt, std::nullopt,
         std::nullopt},
        {"no price", OrderType::Market, Side::Buy, "1", std::nullopt, std::nullopt,
         "Gate: a spot market buy requires a price; the venue spends quantity x price of the quote currency"},
        {"a zero price", OrderType::Market, Side::Buy, "1", "0.00", std::nullopt,
         "Gate: the price of a spot market buy must be positive"},
        {"a negative price", OrderType::Market, Side::Buy, "1", "-3", std::nullopt,
         "Gate: the price of a spot market buy must be positive"},
        {"digits beyond a decimal", OrderType::Market, Side::Buy, "0.000000000000001", "0.00000000000001", std::nullopt,
         "Gate: quantity x price of the spot market buy does not fit a decimal exactly"},
        {"a product beyond a decimal", OrderType::Market, Side::Buy, "79228162514264337593543950335", "2", std::nullopt,
         "Gate: quantity x price of the spot market buy does not fit a decimal exactly"},
    };
    for (const Case& c : cases) {
        OrderRequest request;
        request.symbol = {"BTC", "USDT"};
        request.order_type = c.type;
        request.side = c.side;
        request.quantity = dec(c.quantity);
        if (c.price) request.price = dec(*c.price);
        const auto amount = market_buy_quote_amount(request, QuoteSizedBuys::Gate);
        if (c.refusal) {
            ASSERT_FALSE(amount.has_value()) << c.name;
            EXPECT_EQ(amount.error(), model::ExchangeError::invalid_order(*c.refusal)) << c.name;
            continue;
        }
        ASSERT_TRUE(amount.has_value()) << c.name;
        // Two optionals are compared, so a sell or limit buy that yields an amount fails just as a
        // market buy that yields none does.
        EXPECT_EQ(*amount, c.amount ? std::optional(dec(*c.amount)) : std::nullopt) << c.name;
    }
}

// The request has no price, so each venue listed must refuse it, and one request serves them all.
// Only the start of the text is compared; the full wording is fixed for Gate in the test above.
TEST(OrderChecksTest, EveryQuoteSizedVenueNamesItselfInTheRefusal) {
    OrderRequest request;
    request.order_type = OrderType::Market;
    request.quantity = dec("1");
    for (const auto& [venue, name] : {std::pair{QuoteSizedBuys::Bitget, "Bitget: "}, std::pair{QuoteSizedBuys::Gate, "Gate: "},
                                      std::pair{QuoteSizedBuys::Htx, "HTX: "}, std::pair{QuoteSizedBuys::Upbit, "Upbit: "}}) {
        const auto refused = market_buy_quote_amount(request, venue);
        ASSERT_FALSE(refused.has_value()) << name;
        EXPECT_TRUE(refused.error().to_string().starts_with(std::string("invalid order: ") + name)) << refused.error().to_string();
    }
}

}  // namespace order_checks_test
}  // namespace tarvex::exchanges
