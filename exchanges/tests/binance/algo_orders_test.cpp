// USD-M's conditional orders at its Algo Service: the reading of its algo order object, the
// cancel and the query of an order placed there (its state that of the ordinary order it became
// once it triggers), an id asked of the other service where one does not know it, the open
// orders of both, and the weights of its requests.
#include <tuple>

#include "binance/fixture.hpp"

namespace tarvex::exchanges::binance {
namespace binance_algo_orders_test {

using model::ExchangeError;
using model::MarketKind;
using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

constexpr std::string_view unknown_order_sent = R"({"code":-2011,"msg":"Unknown order sent."})";
constexpr std::string_view order_does_not_exist = R"({"code":-2013,"msg":"Order does not exist."})";
const ExchangeError unknown_sent = ExchangeError::exchange("-2011", "Unknown order sent.");
const ExchangeError does_not_exist = ExchangeError::exchange("-2013", "Order does not exist.");

// The placed stop market order, as the venue's reply describes it: nothing filled.
const Order placed_stop{"2146760", "6B2I9XVcJpCjqPAJ4YoFX7", btc_usdt, Side::Sell, OrderType::StopMarket,
                        OrderStatus::New,  dec("0.100"),            dec("0"), std::nullopt, std::nullopt};

// The ordinary order a stop became, partly filled.
const std::string actual_order =
    R"({"avgPrice":"29990.5","clientOrderId":"6B2I9XVcJpCjqPAJ4YoFX7","cumQuote":"1499.525","executedQty":"0.050","orderId":8886774,"origQty":"0.100","price":"0","reduceOnly":false,"side":"SELL","positionSide":"BOTH","status":"PARTIALLY_FILLED","symbol":"BTCUSDT","timeInForce":"GTC","type":"MARKET","updateTime":1750485500000})";

// "GET /fapi/v1/algoOrder?algoId=2146760": each request's method and its path and parameters
// before the receive window.
std::vector<std::string> requests(const TransportScript& script) {
    std::vector<std::string> out;
    for (const net::HttpRequest& request : script.sent) {
        const std::string_view method = request.method == net::HttpMethod::Get    ? "GET "
                                        : request.method == net::HttpMethod::Post ? "POST "
                                                                                  : "DELETE ";
        std::string url = request.url.substr(std::string_view("https://futures.rest.test").size());
        url = url.substr(0, url.find("recvWindow="));
        if (url.ends_with('?') || url.ends_with('&')) url.pop_back();
        out.push_back(std::string(method) + url);
    }
    return out;
}

OrderRequest stop_market() {
    OrderRequest r;
    r.symbol = btc_usdt;
    r.order_type = OrderType::StopMarket;
    r.side = Side::Sell;
    r.quantity = dec("0.100");
    r.stop_price = dec("30000.00");
    return r;
}

TEST(BinanceAlgoOrders, ReadsTheAlgoOrderObject) {
    EXPECT_EQ(binance_algo_order_from_body(btc_usdt, algo_order_reply), placed_stop);
    const auto with = [](std::string_view from, std::string_view to, std::string reply = std::string(algo_order_reply)) {
        reply.replace(reply.find(from), from.size(), to);
        return reply;
    };
    // STOP is a stop limit order, which keeps its price.
    Order stop_limit = placed_stop;
    stop_limit.order_type = OrderType::StopLimit;
    stop_limit.price = dec("29000.00");
    EXPECT_EQ(binance_algo_order_from_body(btc_usdt, with(R"("price":"0.00")", R"("price":"29000.00")",
                                                          with(R"("orderType":"STOP_MARKET")", R"("orderType":"STOP")"))),
              stop_limit);
    const std::pair<std::string_view, OrderType> types[] = {
        {"TAKE_PROFIT_MARKET", OrderType::StopMarket}, {"TRAILING_STOP_MARKET", OrderType::StopMarket},
        {"TAKE_PROFIT", OrderType::StopLimit}};
    for (const auto& [text, type] : types) {
        auto read = binance_algo_order_from_body(btc_usdt, with("\"STOP_MARKET\"", "\"" + std::string(text) + "\""));
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->order_type, type) << text;
    }
    // Spot's names are no USD-M types.
    EXPECT_EQ(binance_algo_order_from_body(btc_usdt, with("\"STOP_MARKET\"", "\"STOP_LOSS\"")),
              std::unexpected(ExchangeError::deserialization("unknown order type STOP_LOSS")));

    const std::pair<std::string_view, std::expected<OrderStatus, ExchangeError>> statuses[] = {
        {"NEW", OrderStatus::New},
        {"TRIGGERING", OrderStatus::New},
        {"CANCELED", OrderStatus::Canceled},
        {"REJECTED", OrderStatus::Rejected},
        {"EXPIRED", OrderStatus::Expired},
        // Triggered, its state is the ordinary order's, which this reply does not name.
        {"TRIGGERED", std::unexpected(ExchangeError::deserialization("algo order 2146760 is TRIGGERED without an actualOrderId"))},
        {"FINISHED", std::unexpected(ExchangeError::deserialization("algo order 2146760 is FINISHED without an actualOrderId"))},
        {"CANCELLED", std::unexpected(ExchangeError::deserialization("unknown status CANCELLED"))},
    };
    for (const auto& [text, status] : statuses) {
        const auto read = binance_algo_order_from_body(btc_usdt, algo_query_reply(text));
        std::expected<OrderStatus, ExchangeError> read_status = std::unexpected(ExchangeError::timeout());
        if (read) read_status = read->status;
        else read_status = std::unexpected(read.error());
        EXPECT_EQ(read_status, status) << text;
    }
    EXPECT_EQ(binance_algo_order_from_body(btc_usdt, R"({"algoId":"2146760"})"),
              std::unexpected(ExchangeError::deserialization(
                  "invalid type: string \"2146760\", expected u64 at line 1 column 19")));
}

class BinanceAlgoService : public ::testing::Test {
protected:
    BinanceAdapter& adapter() { return *venue_.adapter; }
    TransportScript& rest() { return *venue_.rest; }
    void place() {
        rest().reply(200, std::string(algo_order_reply));
        ASSERT_EQ(adapter().place_order(stop_market()), placed_stop);
        rest().sent.clear();
    }

    ScriptedBinance venue_{config_for(MarketKind::UsdMFutures)};
};

// The venue refuses a conditional order on its order book's path; the adapter sends it to the
// Algo Service, where its id then finds it by itself: a cancel names no market.
TEST_F(BinanceAlgoService, AnOrderPlacedThereIsCancelledAndQueriedThere) {
    place();
    rest().reply(200, algo_query_reply("NEW")).reply(200, std::string(algo_cancel_reply));
    EXPECT_EQ(adapter().query_order(btc_usdt, "2146760"), placed_stop);
    EXPECT_TRUE(adapter().cancel_order(btc_usdt, "2146760"));
    EXPECT_EQ(requests(rest()), (std::vector<std::string>{"GET /fapi/v1/algoOrder?algoId=2146760",
                                                          "DELETE /fapi/v1/algoOrder?algoId=2146760"}));
}

TEST_F(BinanceAlgoService, ACancelSucceedsOnlyOnCode200) {
    const std::string refused = R"({"algoId":2146760,"clientAlgoId":"x","code":"400","msg":"busy"})";
    const std::string without_code = R"({"algoId":2146760,"msg":"success"})";
    place();
    rest().reply(200, refused).reply(200, algo_query_reply()).reply(200, without_code);
    // The refusal is the venue's, so the adapter looks whether the order has triggered: it has
    // not. A reply that confirms nothing is no refusal, and no lookup follows it.
    EXPECT_EQ(adapter().cancel_order(btc_usdt, "2146760"), std::unexpected(ExchangeError::exchange("400", "busy")));
    EXPECT_EQ(adapter().cancel_order(btc_usdt, "2146760"),
              std::unexpected(ExchangeError::deserialization("missing field `code` at line 1 column 34 (body: " +
                                                             without_code + ")")));
    EXPECT_EQ(requests(rest()),
              (std::vector<std::string>{"DELETE /fapi/v1/algoOrder?algoId=2146760", "GET /fapi/v1/algoOrder?algoId=2146760",
                                        "DELETE /fapi/v1/algoOrder?algoId=2146760"}));
}

// Once triggered, the order's status, fills and average price are those of the ordinary order it
// became; its id, type and quantity stay its own. A cancel the Algo Service refuses for it goes
// to that order.
TEST_F(BinanceAlgoService, ATriggeredOrderTakesTheStateOfTheOrderItBecame) {
    place();
    rest().reply(200, algo_query_reply("TRIGGERED", "8886774", "29990.5")).reply(200, actual_order);
    Order triggered = placed_stop;
    triggered.status = OrderStatus::PartiallyFilled;
    triggered.filled_quantity = dec("0.050");
    triggered.average_price = dec("29990.5");
    EXPECT_EQ(adapter().query_order(btc_usdt, "2146760"), triggered);

    rest().reply(400, std::string(unknown_order_sent))
        .reply(200, algo_query_reply("TRIGGERED", "8886774", "29990.5"))
        .reply(200, std::string(futures_cancel_reply));
    EXPECT_TRUE(adapter().cancel_order(btc_usdt, "2146760"));
    EXPECT_EQ(requests(rest()),
              (std::vector<std::string>{"GET /fapi/v1/algoOrder?algoId=2146760", "GET /fapi/v1/order?symbol=BTCUSDT&orderId=8886774",
                                        "DELETE /fapi/v1/algoOrder?algoId=2146760", "GET /fapi/v1/algoOrder?algoId=2146760",
                                        "DELETE /fapi/v1/order?symbol=BTCUSDT&orderId=8886774"}));

    // The ordinary order's own failure is the query's: the Algo Service knew the id, so the order
    // book is not asked it.
    rest().sent.clear();
    rest().reply(200, algo_query_reply("FINISHED", "8886774")).reply(400, std::string(order_does_not_exist));
    EXPECT_EQ(adapter().query_order(btc_usdt, "2146760"), std::unexpected(does_not_exist));
    EXPECT_EQ(requests(rest()), (std::vector<std::string>{"GET /fapi/v1/algoOrder?algoId=2146760",
                                                          "GET /fapi/v1/order?symbol=BTCUSDT&orderId=8886774"}));
}

// An id the adapter has not met (placed before a restart, say) is asked of the order book first,
// and of the Algo Service where the order book does not know it; the first answer stands where
// neither knows it, and any other refusal ends the search.
TEST(BinanceAlgoIds, AnIdAloneFindsTheOrderAtEitherService) {
    struct Case {
        std::string name;
        std::vector<std::pair<uint16_t, std::string>> replies;
        std::vector<std::string> sent;
        std::expected<Order, ExchangeError> result;
    };
    const std::string timestamp = R"({"code":-1021,"msg":"Timestamp for this request is outside of the recvWindow."})";
    const std::string order_book = "GET /fapi/v1/order?symbol=BTCUSDT&orderId=2146760";
    const std::string algo = "GET /fapi/v1/algoOrder?algoId=2146760";
    const Case cases[] = {
        {"conditional", {{400, std::string(order_does_not_exist)}, {200, algo_query_reply()}}, {order_book, algo}, placed_stop},
        {"ordinary", {{200, std::string(futures_order_reply)}}, {order_book}, binance_order_from_body(btc_usdt, futures_order_reply)},
        {"neither", {{400, std::string(order_does_not_exist)}, {400, std::string(unknown_order_sent)}}, {order_book, algo},
         std::unexpected(does_not_exist)},
        {"other_refusal", {{400, timestamp}}, {order_book},
         std::unexpected(ExchangeError::exchange("-1021", "Timestamp for this request is outside of the recvWindow."))},
    };
    for (const Case& c : cases) {
        ScriptedBinance venue(config_for(MarketKind::UsdMFutures));
        for (const auto& [status, body] : c.replies) venue.rest->reply(status, body);
        EXPECT_EQ(venue.adapter->query_order(btc_usdt, "2146760"), c.result) << c.name;
        EXPECT_EQ(requests(*venue.rest), c.sent) << c.name;
    }

    // Found at the Algo Service once, the id is asked there first from then on; an order the
    // Algo Service does not know is still found in the order book.
    ScriptedBinance venue(config_for(MarketKind::UsdMFutures));
    venue.rest->reply(400, std::string(unknown_order_sent))
        .reply(200, std::string(algo_cancel_reply))
        .reply(200, algo_query_reply("CANCELED"))
        .reply(400, std::string(order_does_not_exist))
        .reply(200, std::string(futures_order_reply));
    EXPECT_TRUE(venue.adapter->cancel_order(btc_usdt, "2146760"));
    EXPECT_EQ(venue.adapter->query_order(btc_usdt, "2146760")->status, OrderStatus::Canceled);
    EXPECT_EQ(venue.adapter->query_order(btc_usdt, "2146760")->order_type, OrderType::Limit);
    EXPECT_EQ(requests(*venue.rest),
              (std::vector<std::string>{"DELETE /fapi/v1/order?symbol=BTCUSDT&orderId=2146760",
                                        "DELETE /fapi/v1/algoOrder?algoId=2146760", algo, algo, order_book}));
}

TEST(BinanceAlgoIds, SpotHasNoAlgoServiceToAsk) {
    ScriptedBinance venue;
    venue.rest->reply(400, std::string(order_does_not_exist)).reply(400, std::string(unknown_order_sent));
    EXPECT_EQ(venue.adapter->query_order(btc_usdt, "2146760"), std::unexpected(does_not_exist));
    EXPECT_EQ(venue.adapter->cancel_order(btc_usdt, "2146760"), std::unexpected(unknown_sent));
    EXPECT_EQ(venue.rest->sent.size(), 2u);
}

// The open orders are the order book's and the Algo Service's, each asked for the same market,
// or for every market; a triggered order is listed once, under its own id, while the order it
// became is open.
TEST(BinanceAlgoOpenOrders, ListsBothServicesOrdersOnceEach) {
    const std::string limit =
        R"({"symbol":"ETHUSDT","orderId":7,"side":"BUY","type":"LIMIT","status":"NEW","origQty":"1","executedQty":"0","price":"2000"})";
    const std::string triggered_eth = [] {
        std::string reply = algo_query_reply("TRIGGERED", "8886774");
        reply.replace(reply.find("BTCUSDT"), 7, "ETHUSDT");
        return reply;
    }();
    const std::string actual_eth = [&] {
        std::string reply = actual_order;
        reply.replace(reply.find("BTCUSDT"), 7, "ETHUSDT");
        return reply;
    }();
    ScriptedBinance venue(config_for(MarketKind::UsdMFutures));
    venue.rest->reply(200, "[" + limit + "," + actual_eth + "]")
        .reply(200, "[" + algo_query_reply() + "," + triggered_eth + "]")
        .reply(200, "[]")
        .reply(200, "[" + algo_query_reply("TRIGGERED", "8886774") + "]")
        .reply(200, "[]")
        .reply(500, R"({"code":-1000,"msg":"An unknown error occured while processing the request."})");
    auto all = venue.adapter->open_orders(std::nullopt);
    ASSERT_TRUE(all) << all.error().to_string();
    const model::Symbol eth_usdt{"ETH", "USDT"};
    Order eth_stop = placed_stop;
    eth_stop.symbol = eth_usdt;
    eth_stop.status = OrderStatus::PartiallyFilled;
    eth_stop.filled_quantity = dec("0.050");
    eth_stop.average_price = dec("29990.5");
    EXPECT_EQ(*all, (std::vector<Order>{
                        Order{"7", std::nullopt, eth_usdt, Side::Buy, OrderType::Limit, OrderStatus::New, dec("1"), dec("0"),
                              dec("2000"), std::nullopt},
                        placed_stop, eth_stop}));
    // The order a triggered one became, no longer open, leaves it out.
    EXPECT_EQ(venue.adapter->open_orders(btc_usdt), std::vector<Order>{});
    EXPECT_EQ(venue.adapter->open_orders(btc_usdt), std::unexpected(ExchangeError::exchange(
                                                         "-1000", "An unknown error occured while processing the request.")));
    EXPECT_EQ(requests(*venue.rest),
              (std::vector<std::string>{"GET /fapi/v1/openOrders", "GET /fapi/v1/openAlgoOrders",
                                        "GET /fapi/v1/openOrders?symbol=BTCUSDT", "GET /fapi/v1/openAlgoOrders?symbol=BTCUSDT",
                                        "GET /fapi/v1/openOrders?symbol=BTCUSDT", "GET /fapi/v1/openAlgoOrders?symbol=BTCUSDT"}));
}

TEST(BinanceAlgoOrders, TheAlgoServicesRequestsWeighAsTheOrderBooks) {
    using enum net::HttpMethod;
    const std::tuple<net::HttpMethod, std::string_view, uint32_t> cases[] = {
        {Post, "https://fapi.binance.com/fapi/v1/algoOrder?algoType=CONDITIONAL&symbol=BTCUSDT", 1},
        {Get, "https://fapi.binance.com/fapi/v1/algoOrder?algoId=1", 1},
        {Delete, "https://fapi.binance.com/fapi/v1/algoOrder?algoId=1", 1},
        {Get, "https://fapi.binance.com/fapi/v1/openAlgoOrders?symbol=BTCUSDT&timestamp=1", 1},
        {Get, "https://fapi.binance.com/fapi/v1/openAlgoOrders?timestamp=1", 40},
    };
    for (const auto& [method, url, weight] : cases)
        EXPECT_EQ(binance_request_weight(net::HttpRequest(method, std::string(url))), weight) << url;
}

}  // namespace binance_algo_orders_test
}  // namespace tarvex::exchanges::binance
