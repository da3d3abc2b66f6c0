// USD-M's conditional orders at its Algo Service: the reading of its algo order object, the
// cancel and the query of an order placed there (its state that of the ordinary order it became
// once it triggers), an id asked of the other service where one does not know it, a lookup that
// fails, another market's order, the open orders of both under the ids placing gave, and the
// weights of its requests.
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
// to that order, which the adapter remembers, so the Algo Service is not asked again.
TEST_F(BinanceAlgoService, ATriggeredOrderTakesTheStateOfTheOrderItBecame) {
    place();
    rest().reply(400, std::string(unknown_order_sent))
        .reply(200, algo_query_reply("TRIGGERED", "8886774", "29990.5"))
        .reply(200, std::string(futures_cancel_reply));
    EXPECT_TRUE(adapter().cancel_order(btc_usdt, "2146760"));
    rest().reply(200, actual_order);
    Order triggered = placed_stop;
    triggered.status = OrderStatus::PartiallyFilled;
    triggered.filled_quantity = dec("0.050");
    triggered.average_price = dec("29990.5");
    EXPECT_EQ(adapter().query_order(btc_usdt, "2146760"), triggered);
    EXPECT_EQ(requests(rest()),
              (std::vector<std::string>{"DELETE /fapi/v1/algoOrder?algoId=2146760", "GET /fapi/v1/algoOrder?algoId=2146760",
                                        "DELETE /fapi/v1/order?symbol=BTCUSDT&orderId=8886774",
                                        "GET /fapi/v1/order?symbol=BTCUSDT&orderId=8886774"}));

    // The ordinary order's own failure is the query's: the Algo Service knew the id, so the order
    // book is not asked it.
    rest().sent.clear();
    rest().reply(400, std::string(order_does_not_exist));
    EXPECT_EQ(adapter().query_order(btc_usdt, "2146760"), std::unexpected(does_not_exist));
    EXPECT_EQ(requests(rest()), std::vector<std::string>{"GET /fapi/v1/order?symbol=BTCUSDT&orderId=8886774"});
}

// "Unknown order" from the Algo Service for an order it still holds untriggered, or triggering, is
// no sign that the order is gone; for one it has cancelled, it is.
TEST_F(BinanceAlgoService, AnUnknownOrderRefusalOfAnOrderStillHeldIsNoSignItIsGone) {
    place();
    rest().reply(400, std::string(unknown_order_sent)).reply(200, algo_query_reply("TRIGGERING"));
    EXPECT_EQ(adapter().cancel_order(btc_usdt, "2146760"),
              std::unexpected(ExchangeError::order_rejected("-2011", "Unknown order sent. (algo order 2146760 is TRIGGERING)")));
    rest().reply(400, std::string(unknown_order_sent)).reply(200, algo_query_reply("CANCELED"));
    EXPECT_EQ(adapter().cancel_order(btc_usdt, "2146760"), std::unexpected(unknown_sent));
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
    // Algo Service does not know is still found in the order book. The Algo Service is asked to
    // cancel an order only once its market is known.
    ScriptedBinance venue(config_for(MarketKind::UsdMFutures));
    venue.rest->reply(400, std::string(unknown_order_sent))
        .reply(200, algo_query_reply())
        .reply(200, std::string(algo_cancel_reply))
        .reply(200, algo_query_reply("CANCELED"))
        .reply(400, std::string(order_does_not_exist))
        .reply(200, std::string(futures_order_reply));
    EXPECT_TRUE(venue.adapter->cancel_order(btc_usdt, "2146760"));
    EXPECT_EQ(venue.adapter->query_order(btc_usdt, "2146760")->status, OrderStatus::Canceled);
    EXPECT_EQ(venue.adapter->query_order(btc_usdt, "2146760")->order_type, OrderType::Limit);
    EXPECT_EQ(requests(*venue.rest),
              (std::vector<std::string>{"DELETE /fapi/v1/order?symbol=BTCUSDT&orderId=2146760", algo,
                                        "DELETE /fapi/v1/algoOrder?algoId=2146760", algo, algo, order_book}));
}

// A cancel or query whose lookup of the order fails for any reason but the order being unknown
// reports that failure, of its own kind, for an id the adapter placed and for one it meets first:
// the order may still rest at the venue, which the refusal before the lookup (-2011) would deny.
TEST(BinanceAlgoIds, AFailedLookupIsTheAnswerRatherThanTheRefusalBeforeIt) {
    const std::string gateway = "<html><body><h1>502 Bad Gateway</h1></body></html>";
    const std::string too_many = R"({"code":-1003,"msg":"Too many requests; current limit is 2400 requests per minute."})";
    const std::pair<net::HttpResult, ExchangeError> failures[] = {
        {std::unexpected(ExchangeError::network("connection reset by peer")), ExchangeError::network("connection reset by peer")},
        {net::HttpResponse{{{"Retry-After", "3"}}, too_many, 429}, ExchangeError::rate_limited(net::Duration::from_secs(3))},
        {net::HttpResponse{{}, gateway, 502}, ExchangeError::exchange("502", gateway)},
    };
    struct Path {
        std::string name;
        bool placed;
        std::pair<uint16_t, std::string> before;  // the reply before the lookup
        bool cancel;
        std::vector<std::string> sent;
    };
    const Path paths[] = {
        {"cancel placed", true, {400, std::string(unknown_order_sent)}, true,
         {"DELETE /fapi/v1/algoOrder?algoId=2146760", "GET /fapi/v1/algoOrder?algoId=2146760"}},
        {"cancel unmet", false, {400, std::string(unknown_order_sent)}, true,
         {"DELETE /fapi/v1/order?symbol=BTCUSDT&orderId=2146760", "GET /fapi/v1/algoOrder?algoId=2146760"}},
        {"query placed and triggered", true, {200, algo_query_reply("TRIGGERED", "8886774")}, false,
         {"GET /fapi/v1/algoOrder?algoId=2146760", "GET /fapi/v1/order?symbol=BTCUSDT&orderId=8886774"}},
        {"query unmet", false, {400, std::string(order_does_not_exist)}, false,
         {"GET /fapi/v1/order?symbol=BTCUSDT&orderId=2146760", "GET /fapi/v1/algoOrder?algoId=2146760"}},
    };
    for (const Path& path : paths) {
        for (const auto& [result, error] : failures) {
            ScriptedBinance venue(config_for(MarketKind::UsdMFutures));
            if (path.placed) {
                venue.rest->reply(200, std::string(algo_order_reply));
                ASSERT_TRUE(venue.adapter->place_order(stop_market()));
                venue.rest->sent.clear();
            }
            venue.rest->reply(path.before.first, path.before.second);
            venue.rest->results.push_back(result);
            const ExchangeError got = path.cancel ? failure_of(venue.adapter->cancel_order(btc_usdt, "2146760"))
                                                  : failure_of(venue.adapter->query_order(btc_usdt, "2146760"));
            EXPECT_EQ(got, error) << path.name;
            EXPECT_EQ(requests(*venue.rest), path.sent) << path.name;
        }
    }
}

// Neither service's order of BTCUSDT is ETH/USDT's, whether the adapter placed it or meets its id
// first: a query says the order book's "not found", and a cancel never asks the Algo Service, whose
// cancel names no market, to cancel it.
TEST(BinanceAlgoIds, AnotherMarketsOrderIsNotTheMarketAskeds) {
    const model::Symbol eth_usdt{"ETH", "USDT"};
    const std::string book_query = "GET /fapi/v1/order?symbol=ETHUSDT&orderId=2146760";
    const std::string book_cancel = "DELETE /fapi/v1/order?symbol=ETHUSDT&orderId=2146760";
    const std::string algo = "GET /fapi/v1/algoOrder?algoId=2146760";
    for (const bool placed : {true, false}) {
        ScriptedBinance venue(config_for(MarketKind::UsdMFutures));
        if (placed) {
            venue.rest->reply(200, std::string(algo_order_reply));
            ASSERT_TRUE(venue.adapter->place_order(stop_market()));
            venue.rest->sent.clear();
        }
        venue.rest->reply(400, std::string(order_does_not_exist));
        if (!placed) venue.rest->reply(200, algo_query_reply());
        venue.rest->reply(400, std::string(unknown_order_sent));
        EXPECT_EQ(venue.adapter->query_order(eth_usdt, "2146760"), std::unexpected(does_not_exist)) << placed;
        EXPECT_EQ(venue.adapter->cancel_order(eth_usdt, "2146760"), std::unexpected(unknown_sent)) << placed;
        // Met once, its market is known: it is not looked up again.
        const std::vector<std::string> sent =
            placed ? std::vector<std::string>{book_query, book_cancel} : std::vector<std::string>{book_query, algo, book_cancel};
        EXPECT_EQ(requests(*venue.rest), sent) << placed;
    }
}

TEST(BinanceAlgoIds, SpotHasNoAlgoServiceToAsk) {
    ScriptedBinance venue;
    venue.rest->reply(400, std::string(order_does_not_exist)).reply(400, std::string(unknown_order_sent));
    EXPECT_EQ(venue.adapter->query_order(btc_usdt, "2146760"), std::unexpected(does_not_exist));
    EXPECT_EQ(venue.adapter->cancel_order(btc_usdt, "2146760"), std::unexpected(unknown_sent));
    EXPECT_EQ(venue.rest->sent.size(), 2u);
}

// The open orders are the order book's and the Algo Service's, each asked for the same market,
// or for every market. The Algo Service lists the orders that have not triggered; a placed order
// it lists no more is looked up, once: triggered, it is listed under its own id while the order it
// became is open, and queried and cancelled under that id.
TEST(BinanceAlgoOpenOrders, ATriggeredOrderKeepsItsIdThroughTheListsQueryAndCancel) {
    const std::string limit =
        R"({"symbol":"ETHUSDT","orderId":7,"side":"BUY","type":"LIMIT","status":"NEW","origQty":"1","executedQty":"0","price":"2000"})";
    const std::string eth_stop = [] {
        std::string reply = algo_query_reply();
        reply.replace(reply.find("2146760"), 7, "2146761");
        reply.replace(reply.find("BTCUSDT"), 7, "ETHUSDT");
        return reply;
    }();
    ScriptedBinance venue(config_for(MarketKind::UsdMFutures));
    venue.rest->reply(200, std::string(algo_order_reply));
    ASSERT_TRUE(venue.adapter->place_order(stop_market()));
    venue.rest->reply(200, "[" + limit + "," + actual_order + "]")
        .reply(200, "[" + eth_stop + "]")
        .reply(200, algo_query_reply("TRIGGERED", "8886774"))
        .reply(200, "[" + actual_order + "]")
        .reply(200, "[]")
        .reply(200, actual_order)
        .reply(200, std::string(futures_cancel_reply))
        .reply(200, "[]")
        .reply(200, "[]");
    venue.rest->sent.clear();
    auto all = venue.adapter->open_orders(std::nullopt);
    ASSERT_TRUE(all) << all.error().to_string();
    const model::Symbol eth_usdt{"ETH", "USDT"};
    Order triggered = placed_stop;
    triggered.status = OrderStatus::PartiallyFilled;
    triggered.filled_quantity = dec("0.050");
    triggered.average_price = dec("29990.5");
    Order untriggered = placed_stop;
    untriggered.id = "2146761";
    untriggered.symbol = eth_usdt;
    EXPECT_EQ(*all, (std::vector<Order>{Order{"7", std::nullopt, eth_usdt, Side::Buy, OrderType::Limit, OrderStatus::New,
                                              dec("1"), dec("0"), dec("2000"), std::nullopt},
                                        triggered, untriggered}));
    EXPECT_EQ(venue.adapter->open_orders(btc_usdt), std::vector<Order>{triggered});
    EXPECT_EQ(venue.adapter->query_order(btc_usdt, "2146760"), triggered);
    EXPECT_TRUE(venue.adapter->cancel_order(btc_usdt, "2146760"));
    // The order it became, no longer open, leaves it out.
    EXPECT_EQ(venue.adapter->open_orders(btc_usdt), std::vector<Order>{});
    EXPECT_EQ(requests(*venue.rest),
              (std::vector<std::string>{"GET /fapi/v1/openOrders", "GET /fapi/v1/openAlgoOrders",
                                        "GET /fapi/v1/algoOrder?algoId=2146760", "GET /fapi/v1/openOrders?symbol=BTCUSDT",
                                        "GET /fapi/v1/openAlgoOrders?symbol=BTCUSDT",
                                        "GET /fapi/v1/order?symbol=BTCUSDT&orderId=8886774",
                                        "DELETE /fapi/v1/order?symbol=BTCUSDT&orderId=8886774",
                                        "GET /fapi/v1/openOrders?symbol=BTCUSDT", "GET /fapi/v1/openAlgoOrders?symbol=BTCUSDT"}));
}

// What a placed order the Algo Service lists no more has become decides the list: one that
// triggered after the order book's list was read is asked of the order book and listed while
// open; one cancelled, or unknown to the service, is left out and not looked up again; and a
// lookup that fails fails the list.
TEST(BinanceAlgoOpenOrders, APlacedOrderTheAlgoServiceListsNoMoreIsLookedUpOnce) {
    struct Case {
        std::string name;
        std::vector<std::pair<uint16_t, std::string>> lookup;  // the replies after both lists
        std::vector<std::string> sent;                         // after both lists
        std::expected<std::vector<Order>, ExchangeError> listed;
    };
    const std::string algo = "GET /fapi/v1/algoOrder?algoId=2146760";
    const std::string actual = "GET /fapi/v1/order?symbol=BTCUSDT&orderId=8886774";
    Order triggered = placed_stop;
    triggered.status = OrderStatus::PartiallyFilled;
    triggered.filled_quantity = dec("0.050");
    triggered.average_price = dec("29990.5");
    const Case cases[] = {
        {"triggered meanwhile", {{200, algo_query_reply("TRIGGERED", "8886774")}, {200, actual_order}}, {algo, actual},
         std::vector<Order>{triggered}},
        {"cancelled", {{200, algo_query_reply("CANCELED")}}, {algo}, std::vector<Order>{}},
        {"unknown", {{400, std::string(order_does_not_exist)}}, {algo}, std::vector<Order>{}},
        {"lookup failed", {{502, "Bad Gateway"}}, {algo}, std::unexpected(ExchangeError::exchange("502", "Bad Gateway"))},
    };
    for (const Case& c : cases) {
        ScriptedBinance venue(config_for(MarketKind::UsdMFutures));
        venue.rest->reply(200, std::string(algo_order_reply));
        ASSERT_TRUE(venue.adapter->place_order(stop_market()));
        venue.rest->reply(200, "[]").reply(200, "[]");
        for (const auto& [status, body] : c.lookup) venue.rest->reply(status, body);
        venue.rest->sent.clear();
        EXPECT_EQ(venue.adapter->open_orders(btc_usdt), c.listed) << c.name;
        std::vector<std::string> sent{"GET /fapi/v1/openOrders?symbol=BTCUSDT", "GET /fapi/v1/openAlgoOrders?symbol=BTCUSDT"};
        sent.insert(sent.end(), c.sent.begin(), c.sent.end());
        EXPECT_EQ(requests(*venue.rest), sent) << c.name;
        if (!c.listed) continue;
        // What it became is known: the next list asks the two lists alone.
        venue.rest->reply(200, "[]").reply(200, "[]");
        venue.rest->sent.clear();
        EXPECT_EQ(venue.adapter->open_orders(btc_usdt), std::vector<Order>{}) << c.name;
        EXPECT_EQ(venue.rest->sent.size(), 2u) << c.name;
    }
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
