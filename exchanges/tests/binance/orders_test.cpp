// Orders: the local checks, the parameter text of each combination, the filters, and the
// reading of the venue's order objects.
#include "binance/fixture.hpp"

namespace tarvex::exchanges::binance {
namespace binance_orders_test {

using model::MarketKind;
using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

// Checks order handling by comparing exact text: the query an order turns into, the refusal it
// gets instead, and the order or error read back from a reply. Two parameterised suites take their
// rows from place_cases() and reader_cases(); the first goes through place_order and a scripted
// REST transport, the second calls the body reader directly. The plain tests between them cover
// filters, cancel, query and open orders. A test queues its replies before it calls the adapter,
// in the order the requests will use them, so adding or moving a call means changing the queue
// too. The venues are built inside the tests, so no requests or filters carry over from one test
// to another.
OrderRequest request(OrderType type, std::string_view quantity, std::optional<std::string_view> price = std::nullopt,
                     TimeInForce tif = TimeInForce::Gtc) {
    // The side is not set here. Rows that expect side=BUY rely on the request's default, and sell
    // orders change the side afterwards.
    OrderRequest r;
    r.symbol = btc_usdt;
    r.order_type = type;
    r.quantity = dec(quantity);
    // A price that is not given stays unset rather than zero, which is what the
    // limit_without_price row needs to reach its "requires a price" refusal.
    if (price) r.price = dec(*price);
    r.time_in_force = tif;
    return r;
}

// The signed query of the one request sent, without the window, timestamp and signature.
std::string sent_parameters(const TransportScript& script) {
    // at() throws when nothing was sent, so misuse ends in a failed test rather than a read past
    // the end.
    const std::string& url = script.sent.at(0).url;
    // Without a '?' find gives npos, and npos + 1 wraps to 0: the whole URL is then compared and
    // the mismatch shows it.
    const size_t start = url.find('?') + 1;
    // The window must follow at least one parameter, because the search includes the '&'. For
    // "order?symbol=BTCUSDT&side=BUY&recvWindow=..." the result is "symbol=BTCUSDT&side=BUY". If
    // the window is missing, substr runs to the end of the URL and the comparison fails.
    return url.substr(start, url.find("&recvWindow=") - start);
}

// One row of the placement table. The name becomes part of the test's name, so it must be unique
// and made of letters, digits and underscores.
struct PlaceCase {
    std::string name;
    MarketKind market;
    PositionMode mode;
    OrderRequest order;
    std::string parameters;  // or the refusal's display text
};


// Builds the placement table. Quantities and prices are often given with trailing zeros on
// purpose: the query carries them without, so 0.5000 is sent as 0.5 and 25000.00 as 25000.
std::vector<PlaceCase> place_cases() {
    using enum OrderType;
    // Shared by the spot market order, the spot stop market order and the USD-M stop market order.
    // The text is compared character for character, so the run of spaces inside it counts.
    const std::string fok_refused =
        "exchange error (code unsupported): Binance: a FOK time-in-force on a market order cannot be expressed on this "
        "order path (Binance accepts timeInForce only on the limit order types);                  sending the order "
        "without it would place a different order than requested";
    // Expected for IOC and FOK alike on a plain limit order. With GTC the same flag is accepted:
    // the type becomes LIMIT_MAKER and timeInForce is left out.
    const std::string post_only_refused =
        "exchange error (code unsupported): Binance: post_only together with a non-GTC time-in-force cannot be "
        "expressed on this order path (`LIMIT_MAKER` is Binance's post-only type and accepts no timeInForce);         "
        "         sending the order without it would place a different order than requested";
    // Spot is the one market here that refuses the flag. On futures it is sent as reduceOnly=true
    // in one-way mode and expressed through positionSide in hedge mode.
    const std::string reduce_refused =
        "exchange error (code unsupported): Binance: reduce_only on a spot order cannot be expressed on this order "
        "path (spot holds balances, not positions, and rejects the parameter);                  sending the order "
        "without it would place a different order than requested";
    // Applies to USD-M conditional orders. A plain spot order takes an id with spaces and quotes
    // and percent-encodes it, as the client_id row shows.
    const std::string client_algo_id_refused =
        "invalid order: the client order id of a conditional order must be 1 to 36 of A-Z, a-z, 0-9 and .:/_-";
    const auto spot = MarketKind::Spot;
    const auto futures = MarketKind::UsdMFutures;
    const auto one_way = PositionMode::OneWay;
    // Hedge mode has an effect on futures alone: the hedge_on_spot_is_one_way row expects no
    // positionSide.
    const auto hedge = PositionMode::Hedge;
    // The expected strings also fix the order of the parameters: symbol, side, type, quantity,
    // price, stop or trigger price, timeInForce, client id, then positionSide or reduceOnly, and
    // selfTradePreventionMode last. Conditional USD-M orders put algoType in front. A new
    // parameter has to be given a fixed place in this sequence.
    return {
        {"market_ioc", spot, one_way, request(Market, "0.5000", std::nullopt, TimeInForce::Ioc),
         "symbol=BTCUSDT&side=BUY&type=MARKET&quantity=0.5"},
        {"market_gtc_with_price", spot, one_way, request(Market, "1", "100.10"),
         "symbol=BTCUSDT&side=BUY&type=MARKET&quantity=1&price=100.1"},
        {"market_fok", spot, one_way, request(Market, "1", std::nullopt, TimeInForce::Fok), fok_refused},
        {"limit_gtc", spot, one_way, request(Limit, "1.50", "25000.00"),
         "symbol=BTCUSDT&side=BUY&type=LIMIT&quantity=1.5&price=25000&timeInForce=GTC"},
        {"limit_ioc", spot, one_way, request(Limit, "1", "2", TimeInForce::Ioc),
         "symbol=BTCUSDT&side=BUY&type=LIMIT&quantity=1&price=2&timeInForce=IOC"},
        {"limit_fok_sell", spot, one_way,
         with(request(Limit, "1", "2", TimeInForce::Fok), [](OrderRequest& r) { r.side = Side::Sell; }),
         "symbol=BTCUSDT&side=SELL&type=LIMIT&quantity=1&price=2&timeInForce=FOK"},
        {"post_only_gtc", spot, one_way, with(request(Limit, "1", "2"), [](OrderRequest& r) { r.post_only = true; }),
         "symbol=BTCUSDT&side=BUY&type=LIMIT_MAKER&quantity=1&price=2"},
        {"post_only_ioc", spot, one_way,
         with(request(Limit, "1", "2", TimeInForce::Ioc), [](OrderRequest& r) { r.post_only = true; }), post_only_refused},
        {"post_only_fok", spot, one_way,
         with(request(Limit, "1", "2", TimeInForce::Fok), [](OrderRequest& r) { r.post_only = true; }), post_only_refused},
        {"stop_market", spot, one_way, with(request(StopMarket, "1"), [](OrderRequest& r) { r.stop_price = dec("-3"); }),
         "symbol=BTCUSDT&side=BUY&type=STOP_LOSS&quantity=1&stopPrice=-3"},
        {"stop_market_ioc_post_only", spot, one_way,
         with(request(StopMarket, "1", std::nullopt, TimeInForce::Ioc), [](OrderRequest& r) {
             // A stop market order on spot is sent with its quantity and stopPrice. The IOC of
             // this request adds no timeInForce, whereas FOK in the next row is refused.
             r.stop_price = dec("3");
             r.post_only = true;
         }),
         "symbol=BTCUSDT&side=BUY&type=STOP_LOSS&quantity=1&stopPrice=3"},
        {"stop_market_fok", spot, one_way,
         with(request(StopMarket, "1", std::nullopt, TimeInForce::Fok), [](OrderRequest& r) { r.stop_price = dec("3"); }),
         fok_refused},
        {"stop_limit_post_only_fok", spot, one_way,
         with(request(StopLimit, "1", "2", TimeInForce::Fok), [](OrderRequest& r) {
             // A stop limit order keeps its timeInForce, FOK included, because it has a limit
             // price; the FOK refusal concerns the market types.
             r.stop_price = dec("3");
             r.post_only = true;
         }),
         "symbol=BTCUSDT&side=BUY&type=STOP_LOSS_LIMIT&quantity=1&price=2&stopPrice=3&timeInForce=FOK"},
        // A client id is percent-encoded: it cannot add a parameter.
        {"client_id", spot, one_way,
         with(request(Market, "1"), [](OrderRequest& r) { r.client_order_id = "a&b=c \"d\\"; }),
         "symbol=BTCUSDT&side=BUY&type=MARKET&quantity=1&newClientOrderId=a%26b%3Dc%20%22d%5C"},
        {"reduce_only_spot", spot, one_way, with(request(Market, "1"), [](OrderRequest& r) { r.reduce_only = true; }),
         reduce_refused},
        {"reduce_only_one_way", futures, one_way,
         with(request(Market, "1"), [](OrderRequest& r) { r.reduce_only = true; }),
         "symbol=BTCUSDT&side=BUY&type=MARKET&quantity=1&reduceOnly=true"},
        {"hedge_buy", futures, hedge, request(Market, "1"),
         "symbol=BTCUSDT&side=BUY&type=MARKET&quantity=1&positionSide=LONG"},
        {"hedge_sell", futures, hedge, with(request(Market, "1"), [](OrderRequest& r) { r.side = Side::Sell; }),
         "symbol=BTCUSDT&side=SELL&type=MARKET&quantity=1&positionSide=SHORT"},
        {"hedge_reduce_buy", futures, hedge, with(request(Market, "1"), [](OrderRequest& r) { r.reduce_only = true; }),
         "symbol=BTCUSDT&side=BUY&type=MARKET&quantity=1&positionSide=SHORT"},
        {"hedge_reduce_sell", futures, hedge, with(request(Market, "1"), [](OrderRequest& r) {
             // In hedge mode the position side follows from side and flag together. A buy opens
             // LONG and a sell opens SHORT; with reduce_only the side flips, so this sell reduces
             // LONG and the buy above reduces SHORT. No reduceOnly parameter is sent in either
             // case.
             r.reduce_only = true;
             r.side = Side::Sell;
         }),
         "symbol=BTCUSDT&side=SELL&type=MARKET&quantity=1&positionSide=LONG"},
        {"hedge_on_spot_is_one_way", spot, hedge, request(Market, "1"), "symbol=BTCUSDT&side=BUY&type=MARKET&quantity=1"},
        {"cancel_maker", spot, one_way,
         with(request(Limit, "1", "2"), [](OrderRequest& r) { r.self_trade_prevention = SelfTradePrevention::CancelMaker; }),
         "symbol=BTCUSDT&side=BUY&type=LIMIT&quantity=1&price=2&timeInForce=GTC&selfTradePreventionMode=EXPIRE_MAKER"},
        {"cancel_taker", futures, hedge, with(request(Limit, "1", "2"), [](OrderRequest& r) {
             // The modes name the order that gives way: CancelTaker is sent as EXPIRE_TAKER,
             // CancelMaker as EXPIRE_MAKER and CancelBoth as EXPIRE_BOTH.
             r.self_trade_prevention = SelfTradePrevention::CancelTaker;
             // Set together with hedge mode so that the row fixes the order of three optional
             // parameters: client id, position side, self-trade mode.
             r.client_order_id = "c1";
         }),
         "symbol=BTCUSDT&side=BUY&type=LIMIT&quantity=1&price=2&timeInForce=GTC&newClientOrderId=c1&positionSide=LONG&"
         "selfTradePreventionMode=EXPIRE_TAKER"},
        {"cancel_both", spot, one_way,
         with(request(Market, "1"), [](OrderRequest& r) { r.self_trade_prevention = SelfTradePrevention::CancelBoth; }),
         "symbol=BTCUSDT&side=BUY&type=MARKET&quantity=1&selfTradePreventionMode=EXPIRE_BOTH"},
        // USD-M's conditional orders go to its Algo Service, under its own names; a stop market
        // order carries no price there.
        {"usdm_stop_market", futures, one_way, with(request(StopMarket, "0.100", "29000"), [](OrderRequest& r) {
             r.side = Side::Sell;
             // Sent as triggerPrice=30000, where a spot stop order would use the name stopPrice.
             r.stop_price = dec("30000.00");
             // On the conditional path the client id travels as clientAlgoId instead of
             // newClientOrderId.
             r.client_order_id = "6B2I9XVcJpCjqPAJ4YoFX7";
         }),
         "algoType=CONDITIONAL&symbol=BTCUSDT&side=SELL&type=STOP_MARKET&quantity=0.1&triggerPrice=30000&"
         "clientAlgoId=6B2I9XVcJpCjqPAJ4YoFX7"},
        {"usdm_stop_limit_hedge_reduce", futures, hedge, with(request(StopLimit, "1", "2", TimeInForce::Ioc), [](OrderRequest& r) {
             r.stop_price = dec("3");
             // The hedge rule holds on the conditional path too: a reducing buy names SHORT and
             // carries no reduceOnly.
             r.reduce_only = true;
             r.post_only = true;
             r.self_trade_prevention = SelfTradePrevention::CancelMaker;
         }),
         "algoType=CONDITIONAL&symbol=BTCUSDT&side=BUY&type=STOP&quantity=1&price=2&triggerPrice=3&timeInForce=IOC&"
         "positionSide=SHORT&selfTradePreventionMode=EXPIRE_MAKER"},
        {"usdm_stop_limit_one_way_reduce", futures, one_way, with(request(StopLimit, "1", "2"), [](OrderRequest& r) {
             r.stop_price = dec("3");
             r.reduce_only = true;
             // An accepted id that uses all the permitted punctuation and both ends of the letter
             // and digit ranges. Being permitted does not exempt it from encoding: ':' and '/' go
             // out as %3A and %2F, while '.', '_' and '-' stay as they are.
             r.client_order_id = ".:/_-AZaz09";
         }),
         "algoType=CONDITIONAL&symbol=BTCUSDT&side=BUY&type=STOP&quantity=1&price=2&triggerPrice=3&timeInForce=GTC&"
         "clientAlgoId=.%3A%2F_-AZaz09&reduceOnly=true"},
        {"usdm_stop_market_fok", futures, one_way,
         with(request(StopMarket, "1", std::nullopt, TimeInForce::Fok), [](OrderRequest& r) { r.stop_price = dec("3"); }),
         fok_refused},
        {"usdm_limit_stays_on_the_order_book", futures, one_way, request(Limit, "1", "2"),
         "symbol=BTCUSDT&side=BUY&type=LIMIT&quantity=1&price=2&timeInForce=GTC"},
        {"zero_quantity", spot, one_way, request(Market, "0"), "invalid order: quantity must be positive"},
        {"zero_quantity_limit", spot, one_way, request(Limit, "0"), "invalid order: quantity must be positive"},
        {"limit_without_price", spot, one_way, request(Limit, "1"), "invalid order: limit order requires a price"},
        {"limit_negative_price", spot, one_way, request(Limit, "1", "-1"), "invalid order: price must be positive"},
        {"stop_limit_without_stop", spot, one_way, request(StopLimit, "1", "2"),
         "invalid order: stop order requires a stop price"},
        // The Algo Service's pattern of client ids, ^[\.A-Z\:/a-z0-9_-]{1,36}$.
        {"usdm_client_algo_id_with_a_space", futures, one_way, with(request(StopMarket, "1"), [](OrderRequest& r) {
             // The stop price is present so that the client id is what gets the order refused, not
             // a missing stop.
             r.stop_price = dec("3");
             r.client_order_id = "my stop";
         }),
         client_algo_id_refused},
        {"usdm_client_algo_id_of_37", futures, one_way, with(request(StopMarket, "1"), [](OrderRequest& r) {
             r.stop_price = dec("3");
             // One character more than the 36 allowed.
             r.client_order_id = std::string(37, 'a');
         }),
         client_algo_id_refused},
        {"usdm_client_algo_id_empty", futures, one_way, with(request(StopMarket, "1"), [](OrderRequest& r) {
             r.stop_price = dec("3");
             r.client_order_id = "";
         }),
         client_algo_id_refused},
    };
}

// Holds no state of its own; each row builds its venue in the test body, because market and
// position mode differ between rows.
class BinancePlaceOrder : public ::testing::TestWithParam<PlaceCase> {};

// Runs one row through place_order. The reply is queued even for rows that will be refused, so an
// empty list of sent requests shows that the refusal came from the local checks.
TEST_P(BinancePlaceOrder, SendsTheParametersInOrderOrRefusesBeforeSending) {
    const PlaceCase& c = GetParam();
    ScriptedBinance venue(config_for(c.market, false, c.mode));
    // Only USD-M stop orders take the algo endpoint. Spot stop orders use the ordinary order
    // endpoint, so the market has to be part of the condition.
    const bool conditional = c.market == MarketKind::UsdMFutures &&
                             (c.order.order_type == OrderType::StopMarket || c.order.order_type == OrderType::StopLimit);
    // The reply must suit the endpoint, because a placement succeeds only on an order object that
    // confirms it. With the wrong one an accepted row would come back as an error and fail in the
    // branch below.
    venue.rest->reply(200, std::string(conditional                     ? algo_order_reply
                                       : c.market == MarketKind::Spot ? spot_order_reply
                                                                       : futures_order_reply));
    auto placed = venue.adapter->place_order(c.order);
    // The row needs no flag for its expected outcome. An unexpected refusal fails because its text
    // is not the query, and an unexpected success fails at the end because the query is not the
    // refusal text.
    if (!placed) {
        EXPECT_EQ(placed.error().to_string(), c.parameters);
        EXPECT_TRUE(venue.rest->sent.empty());
        return;
    }
    // An assertion that stops the test, since the lines after it index the first request.
    ASSERT_EQ(venue.rest->sent.size(), 1u);
    EXPECT_EQ(venue.rest->sent[0].method, net::HttpMethod::Post);
    // The prefix ends at the '?', which leaves the parameters to the exact comparison below.
    EXPECT_TRUE(venue.rest->sent[0].url.starts_with(conditional                     ? "https://futures.rest.test/fapi/v1/algoOrder?"
                                                    : c.market == MarketKind::Spot ? "https://spot.rest.test/api/v3/order?"
                                                                                    : "https://futures.rest.test/fapi/v1/order?"));
    EXPECT_EQ(sent_parameters(*venue.rest), c.parameters);
}

// The row's name replaces the default index in the test name, so a failure names its combination.
// GoogleTest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(Combinations, BinancePlaceOrder, ::testing::ValuesIn(place_cases()),
                         [](const auto& info) { return info.param.name; });

// Runs orders against one set of filters and checks which filter speaks first. Unlike the query,
// the refusal texts keep trailing zeros, as in "price 0.50 below minimum 1.00".
TEST(BinanceOrders, TheFiltersRefuseInTheirOrderWithTheValuesAsHeld) {
    // The values are positional: symbol, quantity minimum, maximum and step, price minimum,
    // maximum and tick, then minimum notional. Swapping two of them still compiles and changes
    // what the cases mean.
    const SymbolFilters filters{btc_usdt,     dec("0.001"), dec("0"), dec("0.01"), dec("1.00"),
                                dec("100000"), dec("0.01"), dec("10")};
    struct Case {
        OrderRequest order;
        // An empty text means the order passes the filters and is sent.
        std::string text;
    };
    // Several orders break more than one filter, which fixes the order of the checks. Quantity
    // 0.0001 is below the minimum and off the step, and the minimum is reported. 0.5 at 19.995 is
    // off the tick and worth 9.9975, and the tick is reported before the notional. At 19.99 the
    // notional is 0.5 * 19.99 = 9.995 and fails; at 20.00 it is exactly 10 and passes, so the
    // minimum is inclusive.
    const std::vector<Case> cases = {
        {request(OrderType::Market, "0.0001"), "order violates exchange filter: LOT_SIZE: quantity 0.0001 below minimum 0.001"},
        {request(OrderType::Market, "0.015"), "order violates exchange filter: LOT_SIZE: quantity 0.015 not a multiple of step 0.01"},
        {request(OrderType::Limit, "0.5", "0.50"), "order violates exchange filter: PRICE_FILTER: price 0.50 below minimum 1.00"},
        {request(OrderType::Limit, "0.5", "100000.01"),
         "order violates exchange filter: PRICE_FILTER: price 100000.01 above maximum 100000"},
        {request(OrderType::Limit, "0.5", "19.995"),
         "order violates exchange filter: PRICE_FILTER: price 19.995 not a multiple of tick 0.01"},
        {request(OrderType::Limit, "0.5", "19.99"),
         "order violates exchange filter: MIN_NOTIONAL: notional 9.995 below minimum 10"},
        {request(OrderType::Market, "10000000"), ""},  // max_qty zero: no maximum; no price: no price checks
        {request(OrderType::Limit, "0.5", "20.00"), ""},
    };
    for (const Case& c : cases) {
        // A new venue for each case, so that the count of sent requests belongs to this order
        // alone.
        ScriptedBinance venue;
        BinanceAdapterAccess::add_filters(*venue.adapter, filters);
        venue.rest->reply(200, std::string(spot_order_reply));
        auto placed = venue.adapter->place_order(c.order);
        EXPECT_EQ(placed ? "" : placed.error().to_string(), c.text);
        // A refused order must not reach the transport; an accepted one is sent exactly once.
        EXPECT_EQ(venue.rest->sent.size(), c.text.empty() ? 1u : 0u);
    }
    // Filters apply by symbol. ETH's minimum quantity of 5 would refuse a quantity of 1, but the
    // order is for BTC and goes through.
    ScriptedBinance other_market;
    BinanceAdapterAccess::add_filters(*other_market.adapter, SymbolFilters{{"ETH", "USDT"}, dec("5"), {}, {}, {}, {}, {}, {}});
    other_market.rest->reply(200, std::string(spot_order_reply));
    EXPECT_TRUE(other_market.adapter->place_order(request(OrderType::Market, "1")));
}

TEST(BinanceOrders, CancelSucceedsOnTheCancelledOrderAndQueryReadsTheOrder) {
    ScriptedBinance venue(config_for(MarketKind::UsdMFutures));
    // Three adapter calls use these four replies: the first cancel and the query take one each,
    // and the cancel of the unknown id takes the last two.
    venue.rest->reply(200, std::string(futures_cancel_reply))
        .reply(200, std::string(futures_order_reply))
        .reply(400, R"({"code":-2011,"msg":"Unknown order sent."})")
        .reply(400, R"({"code":-2013,"msg":"Order does not exist."})");
    EXPECT_TRUE(venue.adapter->cancel_order(btc_usdt, "22542179"));
    auto queried = venue.adapter->query_order(btc_usdt, "22542179");
    // The last four values are quantity, filled quantity, limit price and average price. The
    // average of 101.5 is kept apart from the limit of 100.
    EXPECT_EQ(queried, (Order{"22542179", "testOrder", btc_usdt, Side::Buy, OrderType::Limit, OrderStatus::PartiallyFilled,
                              dec("10"), dec("1"), dec("100"), dec("101.5")}));
    // Unknown to the order book, the id is looked up at the Algo Service, which knows it neither.
    EXPECT_EQ(venue.adapter->cancel_order(btc_usdt, "x y"),
              std::unexpected(model::ExchangeError::exchange("-2011", "Unknown order sent.")));
    ASSERT_EQ(venue.rest->sent.size(), 4u);
    EXPECT_EQ(venue.rest->sent[0].method, net::HttpMethod::Delete);
    EXPECT_TRUE(venue.rest->sent[0].url.starts_with("https://futures.rest.test/fapi/v1/order?symbol=BTCUSDT&orderId=22542179&recvWindow="));
    EXPECT_EQ(venue.rest->sent[1].method, net::HttpMethod::Get);
    // The order id is percent-encoded like any other parameter: the space in "x y" becomes %20.
    EXPECT_TRUE(venue.rest->sent[2].url.starts_with("https://futures.rest.test/fapi/v1/order?symbol=BTCUSDT&orderId=x%20y&recvWindow="));
    // The second step is a lookup by GET, not another DELETE, so nothing is cancelled at the Algo
    // Service unless the id is found there first.
    EXPECT_EQ(venue.rest->sent[3].method, net::HttpMethod::Get);
    EXPECT_TRUE(venue.rest->sent[3].url.starts_with("https://futures.rest.test/fapi/v1/algoOrder?algoId=x%20y&recvWindow="));
}

// A cancel, a placement and a query succeed only on the order object that confirms them; any
// other 2xx reply fails, quoting the reply short.
TEST(BinanceOrders, A2xxReplyThatIsNoOrderObjectConfirmsNothing) {
    // Far longer than an error message may be, to make sure the quoted reply is cut.
    const std::string long_page = "<html>" + std::string(100'000, 'x') + "</html>";
    struct Case {
        uint16_t status;
        std::string body;
        std::string error;  // the reader's text; the reply follows it
    };
    // The positions count characters of the body, and a missing field is reported at the closing
    // brace. The body {"orderId":5} is 13 characters long, hence column 13. Fields are checked in
    // a fixed order, so with orderId present the next one missed is side.
    const Case cases[] = {
        {200, "<html><body>Service Unavailable</body></html>", "expected value at line 1 column 1"},
        {200, "{}", "missing field `orderId` at line 1 column 2"},
        {200, "null", "invalid type: null, expected struct RawOrder at line 1 column 4"},
        {204, "", "EOF while parsing a value at line 1 column 0"},
        {200, R"({"orderId":5})", "missing field `side` at line 1 column 13"},
        {200, long_page, "expected value at line 1 column 1"},
    };
    using Operation = std::function<model::ExchangeError(BinanceAdapter&)>;
    // The three calls return different types; failure_of reduces each to its error so that one
    // loop can compare them all.
    const std::pair<const char*, Operation> operations[] = {
        {"cancel", [](BinanceAdapter& a) { return failure_of(a.cancel_order(btc_usdt, "28")); }},
        {"place", [](BinanceAdapter& a) { return failure_of(a.place_order(request(OrderType::Market, "1"))); }},
        {"query", [](BinanceAdapter& a) { return failure_of(a.query_order(btc_usdt, "28")); }},
    };
    for (const auto& [name, operation] : operations) {
        for (const Case& c : cases) {
            ScriptedBinance venue;
            venue.rest->reply(c.status, c.body);
            const model::ExchangeError error = operation(*venue.adapter);
            // All three operations must give the same error for the same body, so the expected
            // text is built once from the case.
            EXPECT_EQ(error, model::ExchangeError::deserialization(c.error + " (body: " + quote_reply(c.body) + ")"))
                << name << " " << c.body.substr(0, 40);
            // The expected text above is built with quote_reply as well, so equality alone would
            // not notice an overlong quote. This bounds the whole message, and the 100,000
            // character page is the case that tests it.
            EXPECT_LE(error.to_string().size(), 1024u) << name;
        }
    }
}

TEST(BinanceOrders, ACancelIsConfirmedByTheCancelledOrderWhateverItsType) {
    for (auto [market, reply] :
         {std::pair{MarketKind::Spot, spot_cancel_reply}, std::pair{MarketKind::UsdMFutures, futures_cancel_reply}}) {
        // The configured market must match the reply, since spot and futures describe a cancelled
        // order differently.
        ScriptedBinance venue(config_for(market));
        venue.rest->reply(200, std::string(reply));
        EXPECT_TRUE(venue.adapter->cancel_order(btc_usdt, "28")) << reply;
    }
}

// Shows where an order's symbol comes from: the market the caller asked for if there is one,
// otherwise the pair in the order itself.
TEST(BinanceOrders, OpenOrdersTakeTheMarketGivenOrSplitTheirOwn) {
    ScriptedBinance venue;
    const std::string eth = R"({"symbol":"ETHBTC","orderId":1,"side":"SELL","type":"LIMIT","status":"NEW","origQty":"1","executedQty":"0","price":"0.05"})";
    // One reply for each of the four calls below: a list with white space around it, the same
    // order for a named market, an empty list, and a list whose second element is no order.
    venue.rest->reply(200, " [" + eth + "] ").reply(200, "[" + eth + "]").reply(200, "[]").reply(200, "[" + eth + ",{}]");
    auto all = venue.adapter->open_orders(std::nullopt);
    ASSERT_TRUE(all) << all.error().to_string();
    // With no market given, ETHBTC is split into base ETH and quote BTC.
    EXPECT_EQ(all->at(0).symbol, (model::Symbol{"ETH", "BTC"}));
    // The reply still says ETHBTC, yet the order carries the market that was asked for: the
    // caller's symbol wins over the text.
    EXPECT_EQ(venue.adapter->open_orders(btc_usdt)->at(0).symbol, btc_usdt);
    // An empty list is a success with no orders, not an error.
    EXPECT_EQ(venue.adapter->open_orders(std::nullopt), std::vector<Order>{});
    // One bad element fails the whole list, and the good order before it is not returned. The
    // column counts from the start of the list: '[' is 1, the order takes 122 characters, and the
    // brace closing {} is the 126th.
    EXPECT_EQ(venue.adapter->open_orders(std::nullopt),
              std::unexpected(model::ExchangeError::deserialization("missing field `orderId` at line 1 column 126")));
    // Without a symbol the window is the first parameter, directly after the '?'. sent_parameters
    // looks for "&recvWindow=" and could not be used here.
    EXPECT_TRUE(venue.rest->sent[0].url.starts_with("https://spot.rest.test/api/v3/openOrders?recvWindow="));
    EXPECT_TRUE(venue.rest->sent[1].url.starts_with("https://spot.rest.test/api/v3/openOrders?symbol=BTCUSDT&recvWindow="));
}

struct ReaderCase {
    std::string name;
    std::string body;
    // Holds the order or the error, so one comparison serves rows that succeed and rows that fail.
    std::expected<Order, model::ExchangeError> expected;
};

// The members most rows share, without braces, filled quantity or price, which the rows add. It is
// 68 characters long and the expected error columns depend on that: with the opening brace and the
// 18 characters of ,"executedQty":"0" the closing brace falls at column 88. Editing this text
// moves those columns.
const std::string order_tail = R"("orderId":5,"side":"BUY","type":"LIMIT","status":"NEW","origQty":"2")";

// Covers how prices are derived as well as how bodies are refused. A readable, nonzero avgPrice is
// used as it is; otherwise the average is the quote total divided by the filled quantity, so 10 /
// 4 gives 2.5. With nothing filled there is no average and no division. A price of "0" is read as
// no price.
std::vector<ReaderCase> reader_cases() {
    // Builds the order that order_tail describes, leaving the parts that vary between rows as
    // arguments.
    auto limit_order = [](std::string_view filled, std::optional<std::string_view> price,
                          std::optional<std::string_view> average, std::optional<std::string> client = std::nullopt) {
        Order o{"5", std::move(client), btc_usdt, Side::Buy, OrderType::Limit, OrderStatus::New, dec("2"), dec(filled), {}, {}};
        if (price) o.price = dec(*price);
        if (average) o.average_price = dec(*average);
        return o;
    };
    // Unknown sides and unreadable decimals are reported as the same kind of error as malformed
    // JSON, so one helper serves all failing rows.
    auto fails = [](std::string text) { return std::unexpected(model::ExchangeError::deserialization(std::move(text))); };
    // The two price sources treat bad text differently. An unreadable avgPrice counts as zero and
    // falls back to the quote total, but an unreadable quote total fails the order when it is
    // needed. In reported_average_wins the total "x" does no harm because the reported average
    // makes it unnecessary.
    return {
        {"spot_market_fill", std::string(spot_order_reply),
         Order{"28", "6gCrw2kRUAF9CvJDGP16IP", btc_usdt, Side::Sell, OrderType::Market, OrderStatus::Filled, dec("2"),
               dec("2"), std::nullopt, dec("50.25")}},
        {"nothing_filled", "{" + order_tail + R"(,"executedQty":"0","cummulativeQuoteQty":"100.5","price":"1"})",
         limit_order("0", "1", std::nullopt)},
        {"futures_zero_average", "{" + order_tail + R"(,"executedQty":"0","avgPrice":"0.00000","price":"1"})",
         limit_order("0", "1", std::nullopt)},
        {"reported_average_wins", "{" + order_tail + R"(,"executedQty":"1","avgPrice":"101.5","cummulativeQuoteQty":"x","price":"0"})",
         limit_order("1", std::nullopt, "101.5")},
        {"unreadable_average_counts_zero",
         "{" + order_tail + R"(,"executedQty":"4","avgPrice":"n/a","cummulativeQuoteQty":"10","price":"3"})",
         limit_order("4", "3", "2.5")},
        {"empty_client_id", "{" + order_tail + R"(,"clientOrderId":"","executedQty":"0","price":"1"})",
         limit_order("0", "1", std::nullopt)},
        {"array_form",
         R"(["BTCUSDT",5,"cid","BUY","LIMIT","NEW","2","1","","","1"])", limit_order("1", "1", std::nullopt, "cid")},
        {"without_price", "{" + order_tail + R"(,"executedQty":"0"})", fails("missing field `price` at line 1 column 88")},
        {"trailing_text", "{" + order_tail + R"(,"executedQty":"0","price":"1"} x)", fails("trailing characters at line 1 column 102")},
        {"white_space_after", "{" + order_tail + R"(,"executedQty":"0","price":"1"} )" "\t\r\n",
         limit_order("0", "1", std::nullopt)},
        {"short_array", R"(["BTCUSDT",5])", fails("invalid length 3, expected struct RawOrder with 11 elements at line 1 column 13")},
        {"id_as_text", R"({"orderId":"5"})", fails("invalid type: string \"5\", expected u64 at line 1 column 14")},
        {"id_negative", R"({"orderId":-5})", fails("invalid value: integer `-5`, expected u64 at line 1 column 13")},
        {"id_repeated", R"({"orderId":5,"orderId":5})", fails("duplicate field `orderId` at line 1 column 22")},
        {"price_number", "{" + order_tail + R"(,"executedQty":"0","price":1})", fails("invalid type: integer `1`, expected a string at line 1 column 97")},
        {"unknown_side", R"({"orderId":5,"side":"HOLD","type":"LIMIT","status":"NEW","origQty":"2","executedQty":"0","price":"1"})",
         fails("unknown side HOLD")},
        {"bad_quantity", "{" + std::string(R"("orderId":5,"side":"BUY","type":"LIMIT","status":"NEW","origQty":"two")") +
                              R"(,"executedQty":"0","price":"1"})",
         fails("invalid decimal two: invalid character")},
        {"bad_quote", "{" + order_tail + R"(,"executedQty":"1","cummulativeQuoteQty":"?","price":"1"})",
         fails("invalid decimal ?: invalid character")},
        {"not_an_object", "null", fails("invalid type: null, expected struct RawOrder at line 1 column 4")},
    };
}

class BinanceOrderReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(BinanceOrderReader, ReadsTheOrderObject) {
    // No venue or transport is involved. The symbol is passed in, as most bodies here name none,
    // and it becomes the symbol of the expected order.
    EXPECT_EQ(binance_order_from_body(btc_usdt, GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Replies, BinanceOrderReader, ::testing::ValuesIn(reader_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace binance_orders_test
}  // namespace tarvex::exchanges::binance
