// Orders: the local checks before anything is sent, the exact body of every combination of
// type, time in force and flags, the replies read back, and the order rows shared with the
// private stream.
#include "bybit/fixture.hpp"

namespace tarvex::exchanges::bybit {
namespace bybit_orders_test {

using model::MarketKind;
using model::OrderType;
using model::Side;
using namespace testing;

// Builds the smallest request that is valid for its type: a price for the two limit types, a stop
// price for the two stop types. Side and time in force stay at their defaults, which the bodies
// below show as Buy and GTC. The trailing zeros in 100.50 and 99.0 are deliberate input, since the
// bodies must carry 100.5 and 99.
OrderRequest order(OrderType type, std::string_view quantity = "0.5") {
    OrderRequest r;
    r.symbol = btc_usdt;
    r.order_type = type;
    r.quantity = dec(quantity);
    if (type == OrderType::Limit || type == OrderType::StopLimit) r.price = dec("100.50");
    if (type == OrderType::StopMarket || type == OrderType::StopLimit) r.stop_price = dec("99.0");
    return r;
}

// The two views refer to string literals, which live as long as the program, so the cases can be
// returned by value. A name built at run time would need a std::string here.
struct BodyCase {
    std::string_view name;
    MarketKind market;
    PositionMode mode;
    OrderRequest request;
    std::string_view body;
};

// The expected bodies list their keys in alphabetical order, without spaces, and are compared as
// text. A new field therefore has to be put at its sorted place in each body that carries it, as
// `smpType` stands between `side` and `symbol`.
std::vector<BodyCase> body_cases() {
    // Two fields appear on spot alone. `marketUnit` goes with orders whose `orderType` is Market,
    // stop market included, and `orderFilter` goes with both kinds of stop, so a spot stop market
    // order has both and a plain spot limit order has neither.
    const auto spot = MarketKind::Spot;
    // A linear stop has no `orderFilter`; the trigger fields are what set it apart from a plain
    // order. `triggerDirection` follows the side, 1 for a buy and 2 for a sell, without regard to
    // the sign or size of the stop price.
    const auto linear = MarketKind::UsdMFutures;
    const auto one_way = PositionMode::OneWay;
    // In hedge mode `positionIdx` names the position, not the side of the order: 1 is the long one
    // and 2 the short one. An opening buy gives 1 and an opening sell 2, while a reduce-only sell
    // closes the long and gives 1, and a reduce-only buy gives 2. One-way mode and spot leave the
    // field out.
    const auto hedge = PositionMode::Hedge;
    // The inner lambda must capture `t` by value: it is run after the outer call has returned,
    // when a reference to the parameter would dangle.
    auto tif = [](TimeInForce t) { return [t](OrderRequest& r) { r.time_in_force = t; }; };
    // Leaves the time in force at GTC, the one value that may be combined with the flag. The body
    // then carries PostOnly in `timeInForce` in place of GTC.
    auto post_only = [](OrderRequest& r) { r.post_only = true; };
    return {
        {"market gtc", linear, one_way, order(OrderType::Market),
         R"({"category":"linear","orderType":"Market","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"market ioc", linear, one_way, with(order(OrderType::Market), tif(TimeInForce::Ioc)),
         R"({"category":"linear","orderType":"Market","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"IOC"})"},
        {"market fok", spot, one_way, with(order(OrderType::Market), tif(TimeInForce::Fok)),
         R"({"category":"spot","marketUnit":"baseCoin","orderType":"Market","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"FOK"})"},
        // Kept as the venue path writes it: a post-only market order says so, and the venue judges it.
        {"market post-only", spot, one_way, with(order(OrderType::Market), post_only),
         R"({"category":"spot","marketUnit":"baseCoin","orderType":"Market","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"PostOnly"})"},
        {"market with a price", spot, one_way, with(order(OrderType::Market), [](OrderRequest& r) { r.price = dec("7.10"); }),
         R"({"category":"spot","marketUnit":"baseCoin","orderType":"Market","price":"7.1","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        // Spot sizes a market buy in the quote coin unless told otherwise; the quantity is base coin.
        {"market sell spot", spot, one_way, with(order(OrderType::Market), [](OrderRequest& r) { r.side = Side::Sell; }),
         R"({"category":"spot","marketUnit":"baseCoin","orderType":"Market","qty":"0.5","side":"Sell","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"stop market buy spot", spot, one_way, order(OrderType::StopMarket),
         R"({"category":"spot","marketUnit":"baseCoin","orderFilter":"StopOrder","orderType":"Market","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC","triggerDirection":1,"triggerPrice":"99"})"},
        {"limit gtc", linear, one_way, order(OrderType::Limit),
         R"({"category":"linear","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"limit ioc", linear, one_way, with(order(OrderType::Limit), tif(TimeInForce::Ioc)),
         R"({"category":"linear","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"IOC"})"},
        {"limit fok", linear, one_way, with(order(OrderType::Limit), tif(TimeInForce::Fok)),
         R"({"category":"linear","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"FOK"})"},
        {"limit post-only", spot, one_way, with(order(OrderType::Limit), post_only),
         R"({"category":"spot","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"PostOnly"})"},
        {"stop market gtc spot", spot, one_way, with(order(OrderType::StopMarket), [](OrderRequest& r) { r.side = Side::Sell; }),
         R"({"category":"spot","marketUnit":"baseCoin","orderFilter":"StopOrder","orderType":"Market","qty":"0.5","side":"Sell","symbol":"BTCUSDT","timeInForce":"GTC","triggerDirection":2,"triggerPrice":"99"})"},
        {"stop market ioc linear", linear, one_way, with(order(OrderType::StopMarket), tif(TimeInForce::Ioc)),
         R"({"category":"linear","orderType":"Market","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"IOC","triggerDirection":1,"triggerPrice":"99"})"},
        {"stop market fok linear", linear, one_way, with(order(OrderType::StopMarket), tif(TimeInForce::Fok)),
         R"({"category":"linear","orderType":"Market","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"FOK","triggerDirection":1,"triggerPrice":"99"})"},
        {"stop market post-only", linear, one_way, with(order(OrderType::StopMarket), post_only),
         R"({"category":"linear","orderType":"Market","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"PostOnly","triggerDirection":1,"triggerPrice":"99"})"},
        {"stop limit gtc spot", spot, one_way, order(OrderType::StopLimit),
         R"({"category":"spot","orderFilter":"StopOrder","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC","triggerDirection":1,"triggerPrice":"99"})"},
        {"stop limit gtc linear", linear, one_way, order(OrderType::StopLimit),
         R"({"category":"linear","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC","triggerDirection":1,"triggerPrice":"99"})"},
        {"stop limit ioc", linear, one_way, with(order(OrderType::StopLimit), tif(TimeInForce::Ioc)),
         R"({"category":"linear","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"IOC","triggerDirection":1,"triggerPrice":"99"})"},
        {"stop limit fok", spot, one_way, with(order(OrderType::StopLimit), tif(TimeInForce::Fok)),
         R"({"category":"spot","orderFilter":"StopOrder","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"FOK","triggerDirection":1,"triggerPrice":"99"})"},
        {"stop limit post-only", spot, one_way, with(order(OrderType::StopLimit), post_only),
         R"({"category":"spot","orderFilter":"StopOrder","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"PostOnly","triggerDirection":1,"triggerPrice":"99"})"},
        {"negative stop price", linear, one_way, with(order(OrderType::StopMarket), [](OrderRequest& r) { r.stop_price = dec("-5.00"); }),
         R"({"category":"linear","orderType":"Market","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC","triggerDirection":1,"triggerPrice":"-5"})"},
        {"stop price on a limit order", linear, one_way, with(order(OrderType::Limit), [](OrderRequest& r) { r.stop_price = dec("1"); }),
         R"({"category":"linear","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"hedge buy", linear, hedge, order(OrderType::Market),
         R"({"category":"linear","orderType":"Market","positionIdx":1,"qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"hedge sell", linear, hedge, with(order(OrderType::Market), [](OrderRequest& r) { r.side = Side::Sell; }),
         R"({"category":"linear","orderType":"Market","positionIdx":2,"qty":"0.5","side":"Sell","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"hedge reduce-only sell", linear, hedge,
         with(order(OrderType::Market), [](OrderRequest& r) { r.side = Side::Sell, r.reduce_only = true; }),
         R"({"category":"linear","orderType":"Market","positionIdx":1,"qty":"0.5","reduceOnly":true,"side":"Sell","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"hedge reduce-only buy", linear, hedge, with(order(OrderType::Market), [](OrderRequest& r) { r.reduce_only = true; }),
         R"({"category":"linear","orderType":"Market","positionIdx":2,"qty":"0.5","reduceOnly":true,"side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"hedge on spot", spot, hedge, order(OrderType::Market),
         R"({"category":"spot","marketUnit":"baseCoin","orderType":"Market","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"cancel maker", linear, one_way,
         with(order(OrderType::Limit), [](OrderRequest& r) { r.self_trade_prevention = SelfTradePrevention::CancelMaker; }),
         R"({"category":"linear","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","smpType":"CancelMaker","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"cancel taker", linear, one_way,
         with(order(OrderType::Limit), [](OrderRequest& r) { r.self_trade_prevention = SelfTradePrevention::CancelTaker; }),
         R"({"category":"linear","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","smpType":"CancelTaker","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"cancel both", spot, one_way,
         with(order(OrderType::Limit), [](OrderRequest& r) { r.self_trade_prevention = SelfTradePrevention::CancelBoth; }),
         R"({"category":"spot","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","smpType":"CancelBoth","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        // The caller's id stays inside its string.
        {"client id with a quote and a backslash", linear, one_way,
         with(order(OrderType::Limit), [](OrderRequest& r) { r.client_order_id = R"(a","qty":"9\)"; }),
         R"({"category":"linear","orderLinkId":"a\",\"qty\":\"9\\","orderType":"Limit","price":"100.5","qty":"0.5","side":"Buy","symbol":"BTCUSDT","timeInForce":"GTC"})"},
        {"market text with a quote", linear, one_way,
         with(order(OrderType::Market), [](OrderRequest& r) { r.symbol = {"B\"", "T"}; }),
         R"({"category":"linear","orderType":"Market","qty":"0.5","side":"Buy","symbol":"B\"T","timeInForce":"GTC"})"},
    };
}

TEST(BybitOrders, EveryCombinationSendsItsExactBody) {
    // The vector is a temporary, but the range-for binds it for the whole loop, so the references
    // to its cases stay valid.
    for (const BodyCase& c : body_cases()) {
        ScriptedBybit venue(config_for(c.market, false, c.mode));
        // The reply is the same for all cases, so a difference between them can come from the
        // request alone.
        venue.ok(create_result);
        auto placed = venue.adapter->place_order(c.request);
        ASSERT_TRUE(placed) << c.name << ": " << placed.error().to_string();
        // One placement is one request: no lookup goes out before the order and no retry after it.
        // The check also comes ahead of last(), which needs a request to look at.
        ASSERT_EQ(venue.rest->sent.size(), 1u) << c.name;
        EXPECT_EQ(venue.last().url, "https://rest.test/v5/order/create") << c.name;
        EXPECT_EQ(venue.last().method, net::HttpMethod::Post) << c.name;
        EXPECT_EQ(venue.last().body, c.body) << c.name;
    }
}

TEST(BybitOrders, LocalChecksRefuseInOrderAndSendNothing) {
    // Adjacent literals join into one text, and the wide gap after the semicolon is part of it.
    // The errors are compared for equality, so a change of spacing on either side fails the test.
    const model::ExchangeError reduce_on_spot = model::ExchangeError::exchange(
        "unsupported", "Bybit: reduce_only on a spot order cannot be expressed on this order path (spot holds balances, "
                       "not positions, and has none to reduce);                  sending the order without it would place "
                       "a different order than requested");
    // Both settings are written to `timeInForce`, as the bodies above show with PostOnly and IOC,
    // so one request can't carry the two together.
    const model::ExchangeError post_only_tif = model::ExchangeError::exchange(
        "unsupported", "Bybit: post_only together with a non-GTC time-in-force cannot be expressed on this order path "
                       "(`PostOnly` is one of the values Bybit's `timeInForce` field takes);                  sending the "
                       "order without it would place a different order than requested");
    struct Case {
        MarketKind market;
        OrderRequest request;
        model::ExchangeError error;
    };
    // The first case has two faults, reduce_only on spot and a quantity of 0, and pins which one
    // is reported. Margin gets the same reduce_only refusal as spot. A limit price of 0 and a
    // missing one have different texts.
    std::vector<Case> cases = {
        // The spot refusal comes first, even for a zero quantity.
        {MarketKind::Spot, with(order(OrderType::Market, "0"), [](OrderRequest& r) { r.reduce_only = true; }), reduce_on_spot},
        {MarketKind::Margin, with(order(OrderType::Market), [](OrderRequest& r) { r.reduce_only = true; }), reduce_on_spot},
        {MarketKind::UsdMFutures, order(OrderType::Market, "0"), model::ExchangeError::invalid_order("quantity must be positive")},
        {MarketKind::UsdMFutures, with(order(OrderType::Limit), [](OrderRequest& r) { r.price.reset(); }),
         model::ExchangeError::invalid_order("limit order requires a price")},
        {MarketKind::UsdMFutures, with(order(OrderType::StopLimit), [](OrderRequest& r) { r.price = dec("0"); }),
         model::ExchangeError::invalid_order("price must be positive")},
        {MarketKind::UsdMFutures, with(order(OrderType::StopMarket), [](OrderRequest& r) { r.stop_price.reset(); }),
         model::ExchangeError::invalid_order("stop order requires a stop price")},
        // Checked before the route, so a margin adapter reports the order's fault first.
        {MarketKind::Margin, order(OrderType::Market, "-1"), model::ExchangeError::invalid_order("quantity must be positive")},
    };
    // Four types by two times in force add eight cases to the seven above. GTC is left out because
    // post_only is accepted with it.
    for (OrderType type : {OrderType::Market, OrderType::Limit, OrderType::StopMarket, OrderType::StopLimit})
        for (TimeInForce tif : {TimeInForce::Ioc, TimeInForce::Fok})
            cases.push_back({MarketKind::UsdMFutures, with(order(type), [&](OrderRequest& r) {
                                 // The comma joins the two assignments in one statement. Capturing
                                 // the loop variables by reference is enough, because the case
                                 // stores the finished request and not the lambda.
                                 r.post_only = true, r.time_in_force = tif;
                             }),
                             post_only_tif});
    for (const Case& c : cases) {
        ScriptedBybit venue(config_for(c.market), std::nullopt);
        EXPECT_EQ(failure_of(venue.adapter->place_order(c.request)), c.error);
        // No reply was scripted for this venue, and the empty list shows that the refusal came
        // from the local checks, before a request was made.
        EXPECT_TRUE(venue.rest->sent.empty());
    }
}

TEST(BybitOrders, ThePlacedOrderComesFromTheRequestAndTheReply) {
    // Side and client id differ from the helper's defaults, so the test can tell a value taken
    // from the request from one taken from the reply or left at its default.
    OrderRequest request = with(order(OrderType::Limit), [](OrderRequest& r) {
        r.side = Side::Sell;
        r.client_order_id = "mine";
    });
    ScriptedBybit venue(config_for(MarketKind::UsdMFutures));
    venue.ok(create_result);
    // Fields not set here are compared too, at the defaults of a new Order. A field that the
    // adapter starts to fill must therefore be added to this list.
    model::Order expected;
    expected.id = "1321003749386327552";
    // This id comes from the scripted reply; the request said "mine".
    expected.client_order_id = "spot-test-postonly";
    expected.symbol = btc_usdt;
    expected.side = Side::Sell;
    expected.order_type = OrderType::Limit;
    expected.quantity = dec("0.5");
    expected.price = dec("100.50");
    EXPECT_EQ(venue.adapter->place_order(request), expected);
    // The reply decides the client id, not the request.
    for (std::string_view result : {R"({"orderId":"7"})", R"({"orderId":"7","orderLinkId":""})", R"(["7"])"}) {
        // The adapter is used again, with one reply scripted ahead of each call. A missing
        // `orderLinkId`, an empty one and an array that ends after the order id all give no client
        // id, and "mine" is not put in its place.
        venue.ok(result);
        auto placed = venue.adapter->place_order(request);
        ASSERT_TRUE(placed) << result;
        EXPECT_EQ(placed->id, "7");
        EXPECT_FALSE(placed->client_order_id) << result;
    }
    // The order id, unlike the client id, is required: without it the placement fails even though
    // the envelope reports success.
    venue.ok(R"({"orderLinkId":"x"})");
    EXPECT_EQ(failure_of(venue.adapter->place_order(request)), model::ExchangeError::deserialization("missing field `orderId`"));
    // The result struct has two fields, so by position the third string is one too many and is
    // refused, not ignored.
    venue.ok(R"(["1","2","3"])");
    EXPECT_EQ(failure_of(venue.adapter->place_order(request)),
              model::ExchangeError::deserialization("invalid length 3, expected fewer elements in array"));
    venue.ok(R"("id")");
    EXPECT_EQ(failure_of(venue.adapter->place_order(request)),
              model::ExchangeError::deserialization("invalid type: string \"id\", expected struct CreateResult"));
    // reply() takes the whole body, envelope included, which lets the test set a non-zero
    // `retCode`. The HTTP status is 200, so it is the code that turns the reply into an error, and
    // 110007 has an error kind of its own that does not keep the venue's message.
    venue.rest->reply(200, R"({"retCode":110007,"retMsg":"ab not enough for new order"})");
    EXPECT_EQ(failure_of(venue.adapter->place_order(request)), model::ExchangeError::insufficient_balance());
}

// A cancel succeeds only on the venue's confirmation, the order's ids in a success envelope, as a
// placement does. A 2xx body that is no envelope fails quoting the body short; a result without
// the ids fails with the reader's text.
TEST(BybitOrders, ACancelIsConfirmedByTheOrdersIdsOnly) {
    // The first reply names a different order from the requested "1" and still confirms the
    // cancel: `orderId` has to be there and be a string, but it is not compared with the id asked
    // for. `orderLinkId` may be absent.
    for (std::string_view result : {R"({"orderId":"c6f055d9-7f21-4079-913d-e6523a9cfffa","orderLinkId":"linear-004"})",
                                    R"({"orderId":"1"})"}) {
        ScriptedBybit venue;
        venue.ok(result);
        EXPECT_TRUE(venue.adapter->cancel_order(btc_usdt, "1")) << result;
    }
    // A page of more than 100000 characters, such as a proxy might return, is far over the 1024
    // that the error text is held to below.
    const std::string page = "<html><body>" + std::string(100'000, 'x') + "</body></html>";
    struct Case {
        // Owns its text, because the page and the envelopes are built at run time and a view of a
        // temporary would dangle.
        std::string body;
        model::ExchangeError error;
    };
    // The expected quote is made by quote_reply itself, so these cases check that the body is
    // quoted through it, not where it cuts the text.
    const auto with_body = [](std::string text, std::string_view body) {
        return model::ExchangeError::deserialization(text + " (body: " + quote_reply(body) + ")");
    };
    // The first three bodies fail as envelopes, and their errors give a position and the quoted
    // body: `{}` is found wanting at column 2, `null` at column 4. In the other four the envelope
    // reads and its result does not, so the error has the reader's text alone. An envelope without
    // a result reads as one whose result is null.
    const Case cases[] = {
        {page, with_body("expected value at line 1 column 1", page)},
        {"{}", with_body("missing field `retCode` at line 1 column 2", "{}")},
        {"null", with_body("invalid type: null, expected struct Envelope at line 1 column 4", "null")},
        {envelope("{}"), model::ExchangeError::deserialization("missing field `orderId`")},
        {envelope("null"), model::ExchangeError::deserialization("invalid type: null, expected struct CreateResult")},
        {R"({"retCode":0,"retMsg":"OK"})", model::ExchangeError::deserialization("invalid type: null, expected struct CreateResult")},
        {envelope(R"({"orderId":5})"), model::ExchangeError::deserialization("invalid type: integer `5`, expected a string")},
    };
    for (const Case& c : cases) {
        ScriptedBybit venue;
        venue.rest->reply(200, c.body);
        const model::ExchangeError error = failure_of(venue.adapter->cancel_order(btc_usdt, "1"));
        // Cuts the label to 40 characters so that a mismatch on the long page does not flood the
        // output.
        EXPECT_EQ(error, c.error) << c.body.substr(0, 40);
        // The bound is on the complete printed error, prefix and quote together.
        EXPECT_LE(error.to_string().size(), 1024u);
    }
}

TEST(BybitOrders, CancelQueryAndOpenOrdersSendTheirExactRequests) {
    ScriptedBybit venue(config_for(MarketKind::UsdMFutures));
    venue.ok(R"({"orderId":"x"})");
    ASSERT_TRUE(venue.adapter->cancel_order(btc_usdt, R"(id"\)"));
    EXPECT_EQ(venue.last().body, R"({"category":"linear","orderId":"id\"\\","symbol":"BTCUSDT"})");

    venue.ok(order_list_result);
    // This id goes into a URL, not a JSON body, so it is percent-encoded: the space becomes %20
    // and the ampersand %26, which would otherwise begin a new parameter.
    auto queried = venue.adapter->query_order(btc_usdt, "a b&c");
    ASSERT_TRUE(queried) << queried.error().to_string();
    EXPECT_EQ(venue.last().url, "https://rest.test/v5/order/realtime?category=linear&symbol=BTCUSDT&orderId=a%20b%26c");
    EXPECT_EQ(venue.last().method, net::HttpMethod::Get);
    EXPECT_FALSE(venue.last().body);
    // Side and status are left at the defaults of a new Order, and the row has to agree with them.
    model::Order expected;
    expected.id = "fd4300ae-7847-404e-b947-b46980a4d140";
    expected.client_order_id = "test-000005";
    expected.symbol = btc_usdt;  // the caller's market, not the row's
    expected.order_type = OrderType::Limit;
    expected.quantity = dec("0.10");
    expected.filled_quantity = dec("0");
    expected.price = dec("1600");
    EXPECT_EQ(*queried, expected);

    // For a query by id an empty list means that the order does not exist, and the error names the
    // id. The same list is a plain success for open_orders further down.
    venue.ok(R"({"list":[]})");
    EXPECT_EQ(failure_of(venue.adapter->query_order(btc_usdt, "42")), model::ExchangeError::not_found("order 42"));
    // Several rows: the first; a malformed later row still fails the call.
    venue.ok(R"({"list":[["","1","","Buy","Market","New","1"],["","2","","Sell","Limit","Filled","2"]]})");
    // In the array form the id is second, and side, type, status and quantity are fourth to
    // seventh. The struct has ten elements, but seven are enough, since the last three may be left
    // out.
    EXPECT_EQ(venue.adapter->query_order(btc_usdt, "1")->id, "1");
    // The first row is good, yet the call fails: the whole list is read before the first row is
    // picked.
    venue.ok(R"({"list":[["","1","","Buy","Market","New","1"],{"orderId":null}]})");
    EXPECT_EQ(failure_of(venue.adapter->query_order(btc_usdt, "1")),
              model::ExchangeError::deserialization("invalid type: null, expected a string"));

    venue.ok(R"({"list":[{"symbol":"ETHUSDC","orderId":"1","side":"Buy","orderType":"Limit","orderStatus":"New","qty":"1"},)"
             R"({"orderId":"2","side":"Sell","orderType":"Market","orderStatus":"Filled","qty":"2"}]})");
    // Without a market the query has no `symbol` parameter, and the orders take their markets from
    // the rows.
    auto open = venue.adapter->open_orders(std::nullopt);
    ASSERT_TRUE(open) << open.error().to_string();
    EXPECT_EQ(venue.last().url, "https://rest.test/v5/order/realtime?category=linear");
    ASSERT_EQ(open->size(), 2u);
    // The row has the joined text ETHUSDC, which is split into base and quote. The second row has
    // no `symbol` at all and gets an empty market instead of failing the call.
    EXPECT_EQ((*open)[0].symbol, (model::Symbol{"ETH", "USDC"}));
    EXPECT_EQ((*open)[1].symbol, (model::Symbol{"", ""}));
    venue.ok(R"({"list":[]})");
    EXPECT_TRUE(venue.adapter->open_orders(btc_usdt)->empty());
    EXPECT_EQ(venue.last().url, "https://rest.test/v5/order/realtime?category=linear&symbol=BTCUSDT");
    // Both rows read as strings, so this fault shows up later, when the second row is converted.
    // One row that can't be converted fails the whole call; it is not skipped.
    venue.ok(R"({"list":[["","1","","Buy","Market","New","1"],["","2","","Up","Market","New","1"]]})");
    EXPECT_EQ(failure_of(venue.adapter->open_orders(btc_usdt)), model::ExchangeError::deserialization("unknown side Up"));
    venue.ok(R"({"list":{}})");
    EXPECT_EQ(failure_of(venue.adapter->open_orders(btc_usdt)),
              model::ExchangeError::deserialization("invalid type: map, expected a sequence"));
    venue.ok("[]");
    EXPECT_EQ(failure_of(venue.adapter->open_orders(btc_usdt)),
              model::ExchangeError::deserialization("invalid length 0, expected struct OrderList with 1 element"));
}

// Two steps are tested apart here: read_raw_order checks the shape of the JSON, and
// bybit_order_from_raw gives the strings their meaning.
TEST(BybitOrderRows, ConvertStatusesTypesAndAmountsByTheTables) {
    const auto row = [](std::string_view status, std::string_view extra = "") {
        // Both results are dereferenced unchecked, so the helper is for rows that read. The status
        // is pasted in without escaping and its quote closed after it, so `extra` must begin with
        // a comma, as in ,"avgPrice":"-1" to continue the object.
        return *read_raw_order(*parse_value(R"({"orderId":"1","side":"Buy","orderType":"Limit","qty":"2","orderStatus":")" +
                                            std::string(status) + "\"" + std::string(extra) + "}"));
    };
    // Several venue words share one status. PartiallyFilledCanceled counts as canceled, not as
    // partially filled, so the words have to be matched whole and not by prefix.
    const std::pair<std::string_view, model::OrderStatus> statuses[] = {
        {"New", model::OrderStatus::New},
        {"Untriggered", model::OrderStatus::New},
        {"Triggered", model::OrderStatus::New},
        {"PartiallyFilled", model::OrderStatus::PartiallyFilled},
        {"Filled", model::OrderStatus::Filled},
        {"Cancelled", model::OrderStatus::Canceled},
        {"Deactivated", model::OrderStatus::Canceled},
        {"PartiallyFilledCanceled", model::OrderStatus::Canceled},
        {"Rejected", model::OrderStatus::Rejected},
    };
    for (const auto& [text, status] : statuses) EXPECT_EQ(bybit_order_from_raw(btc_usdt, row(text))->status, status) << text;
    // A word outside the table is an error, not a guess: "new" in lower case is refused, and the
    // empty text leaves the message ending in a space.
    for (std::string_view text : {"Expired", "new", ""})
        EXPECT_EQ(failure_of(bybit_order_from_raw(btc_usdt, row(text))),
                  model::ExchangeError::deserialization("unknown status " + std::string(text)));
    // The optional amounts are lenient. An empty executed quantity is 0, and an average price of 0
    // means that there is none. The price here is the word null inside a string, which reads as no
    // price; a bare JSON null is refused further down.
    auto amounts = bybit_order_from_raw(btc_usdt, row("New", R"(,"cumExecQty":"","avgPrice":"0","price":"null")"));
    EXPECT_EQ(amounts->filled_quantity, dec("0"));
    EXPECT_FALSE(amounts->average_price);
    EXPECT_FALSE(amounts->price);
    // An executed quantity that is no number also becomes 0 and the order still converts, while an
    // unreadable `qty` fails below.
    EXPECT_EQ(bybit_order_from_raw(btc_usdt, row("New", R"(,"avgPrice":"-1","cumExecQty":"x")"))->filled_quantity, dec("0"));
    RawOrder odd = row("New");
    // Set on the struct directly, past the reader. The venue's words are Market and Limit, with
    // stops marked by other fields, so the adapter's own type name is unknown here.
    odd.orderType = "StopLimit";
    EXPECT_EQ(failure_of(bybit_order_from_raw(btc_usdt, odd)), model::ExchangeError::deserialization("unknown order type StopLimit"));
    // Starts again from a good row, so that the order type set above does not fail first and hide
    // the quantity.
    odd = row("New");
    odd.qty = "two";
    EXPECT_EQ(failure_of(bybit_order_from_raw(btc_usdt, odd)),
              model::ExchangeError::deserialization("invalid decimal two: invalid character"));
    // An optional field may be left out, but if it is present it must be a string: null is not
    // taken as absent.
    EXPECT_EQ(read_raw_order(*parse_value(R"({"orderId":"1","side":"Buy","orderType":"Limit","qty":"2","orderStatus":"New","price":null})"))
                  .error()
                  .display(),
              "invalid type: null, expected a string");
    // One string fills the first place, and the second, the order id, is required, so the length
    // reported is 1.
    EXPECT_EQ(read_raw_order(*parse_value(R"(["BTCUSDT"])")).error().display(),
              "invalid length 1, expected struct RawOrder with 10 elements");
    EXPECT_EQ(read_raw_order(*parse_value("1")).error().display(), "invalid type: integer `1`, expected struct RawOrder");
}

}  // namespace bybit_orders_test
}  // namespace tarvex::exchanges::bybit
