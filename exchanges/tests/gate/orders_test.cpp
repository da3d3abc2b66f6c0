// Placing on the four routes with their exact bodies and refusals, the order rows of both
// markets, and cancelling, querying and listing by the caller's market.
#include "gate/fixture.hpp"

namespace tarvex::exchanges::gate {
namespace gate_orders_test {

using model::MarketKind;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using net::HttpMethod;
using namespace testing;

// The side and the time in force are not set, so the tests rely on the request's defaults: a buy,
// good till cancelled. The default price 300.10 goes out as "300.1", without its trailing zero.
OrderRequest limit_buy(std::string_view quantity = "0.5", std::string_view price = "300.10") {
    OrderRequest request;
    request.symbol = btc_usdt;
    request.order_type = OrderType::Limit;
    request.quantity = dec(quantity);
    request.price = dec(price);
    return request;
}

// The expected text is made with the library's own unsupported_feature, so the tests fix the
// feature and the reason while the wording around them is shared with it.
std::string unsupported_text(std::string_view feature, std::string_view reason) {
    return unsupported_feature("Gate", feature, reason).to_string();
}

// The body the adapter sent with its one request, after a reply of `reply`.
std::string placed_body(const OrderRequest& request, MarketKind market = MarketKind::Spot,
                        std::string_view reply = spot_order_row, PositionMode mode = PositionMode::OneWay) {
    // The default reply is a spot row. A futures caller has to pass a futures row, since a
    // placement succeeds only when its reply can be read as an order of that market.
    ScriptedGate venue(market, test_credentials(), true, mode);
    venue.reply(reply);
    auto placed = venue.adapter->place_order(request);
    // An EXPECT and not an ASSERT, as the fatal macros can be used only in functions that return
    // void.
    EXPECT_TRUE(placed) << placed.error().to_string();
    // When nothing was sent, or the request had no body, the result is an empty text. The caller's
    // comparison then fails cleanly, with no access past the end of the list.
    return venue.rest->sent.empty() ? std::string() : venue.rest->sent[0].body.value_or("");
}

// No reply is queued, because the order must be turned down before a request is made. Should it be
// accepted after all, "placed" is returned, which equals none of the expected refusals.
std::string refusal(const OrderRequest& request, MarketKind market = MarketKind::Spot) {
    ScriptedGate venue(market);
    auto placed = venue.adapter->place_order(request);
    EXPECT_TRUE(venue.rest->sent.empty());
    return placed ? std::string("placed") : placed.error().to_string();
}

TEST(GatePlacing, SpotOrdersSendTheirBodyAndReturnTheVenueRow) {
    ScriptedGate venue;
    venue.reply(spot_order_row);
    OrderRequest request = limit_buy();
    request.client_order_id = "abc";
    request.self_trade_prevention = SelfTradePrevention::CancelBoth;
    auto placed = venue.adapter->place_order(request);
    ASSERT_TRUE(placed) << placed.error().to_string();
    // The returned order describes the venue's row and not the request: the quantity is 1 although
    // 0.5 was asked for, and the client id is the row's "t-123456" although "abc" was sent. Just
    // the symbol is the caller's.
    EXPECT_EQ(*placed, (model::Order{"12332324", "t-123456", btc_usdt, Side::Buy, OrderType::Limit, OrderStatus::PartiallyFilled,
                                     dec("1"), dec("0.7"), dec("10001"), std::nullopt}));
    const net::HttpRequest& sent = venue.rest->sent.at(0);
    EXPECT_EQ(sent.method, HttpMethod::Post);
    EXPECT_EQ(sent.url, "https://api.gate.test/api/v4/spot/orders");
    // The client id "abc" goes out with the prefix "t-", and CancelBoth as "cb". A plain
    // good-till-cancelled order has no "time_in_force" key at all.
    EXPECT_EQ(sent.body, R"({"amount":"0.5","currency_pair":"BTC_USDT","price":"300.1","side":"buy","stp_act":"cb","text":"t-abc","type":"limit"})");
}

TEST(GatePlacing, TimeInForceClientTextsAndSelfTradeTexts) {
    struct Case {
        TimeInForce tif;
        bool post_only;
        std::optional<std::string> client;
        SelfTradePrevention stp;
        std::string_view extra;  // the keys beyond the plain limit order, in byte order
    };
    // The prefix "t-" is added unless it is already there: "t-abc" stays, "t" becomes "t-t" and an
    // empty id becomes "t-". Without a client id the key "text" is left out. Post-only is sent as
    // the time in force "poc", so the two share one key.
    const Case cases[] = {
        {TimeInForce::Gtc, false, std::nullopt, SelfTradePrevention::None, ""},
        {TimeInForce::Gtc, true, std::nullopt, SelfTradePrevention::None, R"(,"time_in_force":"poc")"},
        {TimeInForce::Ioc, false, "t-abc", SelfTradePrevention::CancelMaker, R"(,"stp_act":"co","text":"t-abc","time_in_force":"ioc")"},
        {TimeInForce::Fok, false, "t", SelfTradePrevention::CancelTaker, R"(,"stp_act":"cn","text":"t-t","time_in_force":"fok")"},
        {TimeInForce::Gtc, false, "", SelfTradePrevention::None, R"(,"text":"t-")"},
    };
    for (const Case& c : cases) {
        // Each case starts from a new request, so no setting carries over from the case before.
        OrderRequest request = limit_buy();
        request.time_in_force = c.tif;
        request.post_only = c.post_only;
        request.client_order_id = c.client;
        request.self_trade_prevention = c.stp;
        const std::string body = placed_body(request);
        // Keys in byte order: the extra ones fall between "side" and "type".
        EXPECT_EQ(body, R"({"amount":"0.5","currency_pair":"BTC_USDT","price":"300.1","side":"buy")" + std::string(c.extra) +
                            R"(,"type":"limit"})");
    }
    // A market order sends its price when it holds one, and post_only as "poc" too; a market buy
    // spends quantity x price of the quote.
    OrderRequest market = limit_buy();
    market.order_type = OrderType::Market;
    market.post_only = true;
    // The amount is 0.5 x 300.10 = 150.05, in the quote currency.
    EXPECT_EQ(placed_body(market),
              R"({"amount":"150.05","currency_pair":"BTC_USDT","price":"300.1","side":"buy","time_in_force":"poc","type":"market"})");
}

TEST(GatePlacing, ASpotMarketBuySpendsQuantityTimesPriceAndASellStaysInBase) {
    OrderRequest buy = limit_buy("0.0735", "68.02");
    buy.order_type = OrderType::Market;
    // 0.0735 x 68.02 is exactly 4.99947; the product is sent in full and not rounded.
    EXPECT_EQ(placed_body(buy), R"({"amount":"4.99947","currency_pair":"BTC_USDT","price":"68.02","side":"buy","type":"market"})");
    // The copy keeps the market type. Its price can be cleared because a sell is sized in the base
    // and needs none to compute the amount; the key "price" then disappears from the body.
    OrderRequest sell = buy;
    sell.side = Side::Sell;
    sell.price.reset();
    EXPECT_EQ(placed_body(sell), R"({"amount":"0.0735","currency_pair":"BTC_USDT","side":"sell","type":"market"})");
    // Futures orders count contracts of the base, a market buy too.
    OrderRequest futures = limit_buy("2");
    futures.order_type = OrderType::Market;
    futures.price.reset();
    // The side has no key of its own in a futures body; the sign of "size" carries it. A market
    // order is expressed by price "0" together with "ioc".
    EXPECT_EQ(placed_body(futures, MarketKind::UsdMFutures, futures_order_row),
              R"({"contract":"BTC_USDT","price":"0","reduce_only":false,"size":2,"tif":"ioc"})");
}

TEST(GatePlacing, FuturesOrdersCountWholeContractsHalfToEven) {
    // Fixes the market and the matching reply row for the bodies below, leaving the request and
    // the position mode to vary.
    const auto futures_body = [](OrderRequest request, PositionMode mode = PositionMode::OneWay) {
        return placed_body(request, MarketKind::UsdMFutures, futures_order_row, mode);
    };
    OrderRequest sell = limit_buy("2.5", "100");
    sell.side = Side::Sell;
    sell.client_order_id = "x";
    // 2.5 lies halfway and goes to the even 2, where rounding half up would give 3; the sell then
    // makes it -2. For a good-till-cancelled order "tif" is absent.
    EXPECT_EQ(futures_body(sell), R"({"contract":"BTC_USDT","price":"100","reduce_only":false,"size":-2,"text":"t-x"})");
    OrderRequest up = limit_buy("3.5", "100");
    up.time_in_force = TimeInForce::Ioc;
    // 3.5 also lies halfway, and its even neighbour is 4. Together with the case above this tells
    // half-to-even apart from rounding halves down or up.
    EXPECT_EQ(futures_body(up), R"({"contract":"BTC_USDT","price":"100","reduce_only":false,"size":4,"tif":"ioc"})");
    OrderRequest near = limit_buy("2.51", "100");
    near.post_only = true;
    // 2.51 is past the halfway point, so the nearest whole number, 3, is taken and evenness plays
    // no part.
    EXPECT_EQ(futures_body(near), R"({"contract":"BTC_USDT","price":"100","reduce_only":false,"size":3,"tif":"poc"})");

    // A market order is a zero-price IOC, whatever price or post_only it holds.
    OrderRequest market = limit_buy("1", "100");
    market.order_type = OrderType::Market;
    market.post_only = true;
    // Both the price of 100 and the post-only flag leave no trace in the body. The spot route
    // differs: there a market order sends its price and "poc".
    EXPECT_EQ(futures_body(market), R"({"contract":"BTC_USDT","price":"0","reduce_only":false,"size":1,"tif":"ioc"})");

    // Reduce-only: in hedge mode the venue closes the side's position by its own size.
    OrderRequest reduce = limit_buy("1", "100");
    reduce.reduce_only = true;
    // A buy reduces a short position, hence "close_short". The size is 0 as "auto_size" takes its
    // place, so the requested quantity of 1 does not go out.
    EXPECT_EQ(futures_body(reduce, PositionMode::Hedge),
              R"({"auto_size":"close_short","contract":"BTC_USDT","price":"100","reduce_only":true,"size":0})");
    reduce.side = Side::Sell;
    EXPECT_EQ(futures_body(reduce, PositionMode::Hedge),
              R"({"auto_size":"close_long","contract":"BTC_USDT","price":"100","reduce_only":true,"size":0})");
    // The same sell in one-way mode has no "auto_size" and sends its signed size, so the quantity
    // counts again.
    EXPECT_EQ(futures_body(reduce), R"({"contract":"BTC_USDT","price":"100","reduce_only":true,"size":-1})");

    ScriptedGate venue(MarketKind::UsdMFutures);
    venue.reply(futures_order_row);
    auto placed = venue.adapter->place_order(limit_buy("1", "3765"));
    ASSERT_TRUE(placed);
    // As on spot, the result follows the venue's row: a buy of 1 was requested, and the order
    // returned is a sell of 6024 with 5000 filled.
    EXPECT_EQ(*placed, (model::Order{"15675394", "t-my-order", btc_usdt, Side::Sell, OrderType::Limit, OrderStatus::PartiallyFilled,
                                     dec("6024"), dec("5000"), dec("3765"), dec("3765.5")}));
    EXPECT_EQ(venue.rest->sent.at(0).url, "https://api.gate.test/api/v4/futures/usdt/orders");
}

TEST(GatePlacing, PriceOrdersOnBothMarkets) {
    OrderRequest stop = limit_buy("0.5", "290");
    stop.order_type = OrderType::StopMarket;  // holding a price: placed like a stop-limit
    stop.stop_price = dec("295.0");
    stop.client_order_id = "mine";
    stop.post_only = true;
    ScriptedGate spot;
    // A price order is answered with an id and nothing more, so the rest of the returned order has
    // to come from the request.
    spot.reply(R"({"id":42})");
    auto placed = spot.adapter->place_order(stop);
    ASSERT_TRUE(placed) << placed.error().to_string();
    // The id is the number 42 turned into text. The status is New with nothing filled, and the
    // client id is the caller's own "mine", without the prefix that ordinary placements send.
    EXPECT_EQ(*placed, (model::Order{"42", "mine", btc_usdt, Side::Buy, OrderType::StopMarket, OrderStatus::New, dec("0.5"),
                                     dec("0"), dec("290"), std::nullopt}));
    EXPECT_EQ(spot.rest->sent.at(0).url, "https://api.gate.test/api/v4/spot/price_orders");
    // The stop price goes into "trigger" and the limit price into "put". For a buy the rule is
    // ">=", so the order is released once the market has risen to 295.
    EXPECT_EQ(spot.rest->sent.at(0).body,
              R"({"market":"BTC_USDT","put":{"account":"normal","amount":"0.5","price":"290","side":"buy","time_in_force":"gtc","type":"limit"},"trigger":{"expiration":0,"price":"295","rule":">="}})");

    OrderRequest futures_stop = limit_buy("3", "1");
    futures_stop.order_type = OrderType::StopMarket;
    futures_stop.price.reset();
    // The order has no price of its own, which futures accept for a stop-market: it goes out as
    // "0". The spot route refuses such an order, as the refusals further down show.
    futures_stop.stop_price = dec("100");
    futures_stop.side = Side::Sell;
    ScriptedGate futures(MarketKind::UsdMFutures);
    futures.reply("{}");
    // A reply without "id" confirms no order.
    EXPECT_EQ(failure_of(futures.adapter->place_order(futures_stop)),
              model::ExchangeError::deserialization("price order reply without an order id: {}"));
    EXPECT_EQ(futures.rest->sent.at(0).url, "https://api.gate.test/api/v4/futures/usdt/price_orders");
    // The sell makes the size negative and sets "rule" to 2; the buy further down sends a positive
    // size and rule 1. Side, sign and rule have to change together.
    EXPECT_EQ(futures.rest->sent.at(0).body,
              R"({"initial":{"contract":"BTC_USDT","price":"0","size":-3},"trigger":{"price":"100","price_type":0,"rule":2,"strategy_type":0}})");
    // The venue is used again, so the request for this reply is the second in the list. An id
    // given as text is accepted just like a number.
    futures.reply(R"({"id":"9"})");
    futures_stop.order_type = OrderType::StopLimit;
    futures_stop.price = dec("99.5");
    futures_stop.side = Side::Buy;
    EXPECT_EQ(futures.adapter->place_order(futures_stop)->id, "9");
    EXPECT_EQ(futures.rest->sent.at(1).body,
              R"({"initial":{"contract":"BTC_USDT","price":"99.5","size":3},"trigger":{"price":"100","price_type":0,"rule":1,"strategy_type":0}})");
}

TEST(GatePlacing, RefusalsSendNothing) {
    OrderRequest reduce = limit_buy();
    reduce.reduce_only = true;
    EXPECT_EQ(refusal(reduce), unsupported_text("reduce_only on a spot order",
                                                "spot holds balances, not positions, and has none to reduce"));
    // Margin gives the same refusal as spot, which shows that reduce_only is examined before the
    // market is found to have no route.
    EXPECT_EQ(refusal(reduce, MarketKind::Margin), refusal(reduce));
    // The quantity is tested against zero by the order's own checks, separately from the rounding
    // to contracts that futures do later.
    EXPECT_EQ(refusal(limit_buy("0")), "invalid order: quantity must be positive");
    OrderRequest no_price = limit_buy();
    no_price.price.reset();
    EXPECT_EQ(refusal(no_price), "invalid order: limit order requires a price");
    EXPECT_EQ(refusal(limit_buy("1", "0")), "invalid order: price must be positive");
    // The request still has its limit price, so the missing stop price is the one thing left to
    // refuse.
    OrderRequest no_stop = limit_buy();
    no_stop.order_type = OrderType::StopLimit;
    EXPECT_EQ(refusal(no_stop), "invalid order: stop order requires a stop price");

    OrderRequest ioc_post = limit_buy();
    ioc_post.time_in_force = TimeInForce::Ioc;
    ioc_post.post_only = true;
    const std::string post_refusal = unsupported_text("post_only together with a non-GTC time-in-force",
                                                      "`poc` is Gate's post-only and is itself a time-in-force");
    EXPECT_EQ(refusal(ioc_post), post_refusal);
    // A whole contract, so that rounding cannot get in the way: 0.5 would become zero contracts on
    // futures, which has a refusal of its own.
    ioc_post.quantity = dec("1");
    EXPECT_EQ(refusal(ioc_post, MarketKind::UsdMFutures), post_refusal);

    // With a price this type is placed like a stop-limit; without one there is no limit to send,
    // and the adapter refuses instead of picking a price.
    OrderRequest spot_stop = limit_buy();
    spot_stop.order_type = OrderType::StopMarket;
    spot_stop.price.reset();
    spot_stop.stop_price = dec("1");
    EXPECT_EQ(refusal(spot_stop),
              unsupported_text("a spot stop-market order",
                               "Gate's spot price order can only place a limit, and choosing one here would decide how "
                               "much slippage the caller's stop may take"));

    // A spot market buy is sized in the quote, which needs a price above zero.
    OrderRequest market_buy = limit_buy();
    market_buy.order_type = OrderType::Market;
    market_buy.price.reset();
    EXPECT_EQ(refusal(market_buy), "invalid order: Gate: a spot market buy requires a price; the venue spends quantity x "
                                   "price of the quote currency");
    // An absent price and a price that is not positive have separate messages. Without this check
    // a negative price would give a negative amount to spend.
    market_buy.price = dec("-1");
    EXPECT_EQ(refusal(market_buy), "invalid order: Gate: the price of a spot market buy must be positive");

    OrderRequest fok_market = limit_buy("1");
    fok_market.order_type = OrderType::Market;
    // FOK cannot be kept, since the futures market order already goes out with "ioc"; it is
    // refused and not silently replaced.
    fok_market.time_in_force = TimeInForce::Fok;
    EXPECT_EQ(refusal(fok_market, MarketKind::UsdMFutures),
              unsupported_text("a FOK time-in-force on a futures market order", "the futures market order is a zero-price IOC"));
    // 0.5 is halfway between 0 and 1 and goes to the even 0, and 0.4 rounds down to it. The two
    // large values do not fit a signed 64-bit size, the first by just 1, and end in the same
    // refusal.
    for (std::string_view quantity : {"0.5", "0.4", "9223372036854775808", "99999999999999999999"}) {
        EXPECT_EQ(refusal(limit_buy(quantity, "1"), MarketKind::UsdMFutures),
                  "invalid order: futures size rounds to zero contracts")
            << quantity;
    }
    // The market check and the credentials come after the order's own checks, still before sending.
    EXPECT_EQ(refusal(limit_buy("1"), MarketKind::CoinMFutures).find("exchange error (code unsupported): Gate: "), 0u);
    // The order itself is valid and its market has a route, so the missing credentials are the
    // only reason to refuse.
    ScriptedGate bare(MarketKind::Spot, std::nullopt);
    EXPECT_EQ(failure_of(bare.adapter->place_order(limit_buy())),
              model::ExchangeError::invalid_credentials("signed endpoint requires credentials"));
}

TEST(GateOrderRows, SpotRows) {
    const auto row = [](std::string_view fields) {
        // The given fields are appended to a fixed head, a market sell of 1 with id "7". A
        // repeated "id" therefore survives the parsing of the text and is caught when the value is
        // read as an order.
        auto value = parse_stream_message(R"({"id":"7","side":"sell","type":"market","amount":"1")" + std::string(fields) + "}");
        return gate_spot_order_from_value(btc_usdt, std::move(*value));
    };
    // Without "filled_amount" the filled quantity is the amount less what is left: 1 - 0.3 = 0.7.
    EXPECT_EQ(row(R"(,"status":"open","left":"0.3")")->filled_quantity, dec("0.7"));
    EXPECT_EQ(row(R"(,"status":"open","left":"1.5")")->status, OrderStatus::New);
    // More left than ordered would give 1 - 1.5 = -0.5; the result is held at 0, and the status is
    // New accordingly.
    EXPECT_EQ(row(R"(,"status":"open","left":"1.5")")->filled_quantity, dec("0"));
    // "filled_amount" takes precedence: the result is 0.2, although amount less left would be 0.7.
    EXPECT_EQ(row(R"(,"status":"open","filled_amount":"0.2","left":"0.3")")->filled_quantity, dec("0.2"));
    // A price of "0", an average given as the text "null" and an empty client text are read as
    // absent. With neither "left" nor "filled_amount" in the row the filled quantity is 0, and
    // "closed" still gives the status Filled.
    EXPECT_EQ(row(R"(,"status":"closed","price":"0","avg_deal_price":"null","text":"")"),
              (model::Order{"7", std::nullopt, btc_usdt, Side::Sell, OrderType::Market, OrderStatus::Filled, dec("1"), dec("0"),
                            std::nullopt, std::nullopt}));
    EXPECT_EQ(row(R"(,"status":"cancelled","avg_deal_price":"2.5")")->average_price, dec("2.5"));
    struct Failure {
        std::string fields;
        std::string_view text;
    };
    // The status is matched by exact spelling: "cancelled" is known, "canceled" is not. "text" may
    // be missing or empty, but a null is refused.
    const Failure failures[] = {
        {R"(,"status":"canceled")", "unknown status \"canceled\""},
        {R"(,"status":"open","text":null)", "invalid type: null, expected a string"},
        {R"(,"status":"open","id":"8")", "duplicate field `id`"},
        {"", "missing field `status`"},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(failure_of(row(f.fields)), model::ExchangeError::deserialization(std::string(f.text))) << f.fields;
    // A row may also be an array, read by position. Three elements are too few, since the required
    // ones after the side are missing.
    EXPECT_EQ(failure_of(gate_spot_order_from_value(btc_usdt, *parse_stream_message(R"(["1","","buy"])"))),
              model::ExchangeError::deserialization("invalid length 3, expected struct RawOrder with 11 elements"));
    EXPECT_EQ(failure_of(gate_spot_order_from_value(btc_usdt, *parse_stream_message("5"))),
              model::ExchangeError::deserialization("invalid type: integer `5`, expected struct RawOrder"));
    // The limit holds upwards too: with twelve elements the row is refused, and the extra one is
    // not ignored.
    EXPECT_EQ(failure_of(gate_spot_order_from_value(
                  btc_usdt, *parse_stream_message(R"(["1","","buy","limit","open","1","","","","","","extra"])"))),
              model::ExchangeError::deserialization("invalid length 12, expected fewer elements in array"));
}

TEST(GateOrderRows, ASpotMarketBuyRowIsReadInTheBaseItBought) {
    // The venue's own row: "amount" and "left" are the quote of the buy (5 USDT); the base is
    // the filled quote at the average price, about 0.0735, ordered and filled alike.
    auto filled = gate_spot_order_from_value(
        btc_usdt, *parse_stream_message(R"({"id":"1","status":"closed","side":"buy","type":"market","amount":"5.0",)"
                                        R"("filled_total":"4.998985","avg_deal_price":"68.02","left":"0.001015"})"));
    ASSERT_TRUE(filled) << failure_of(filled).to_string();
    // 4.998985 / 68.02, carried to 28 decimal places. Had the raw amount been used, the order
    // would claim 5 coins where about 0.0735 were bought.
    EXPECT_EQ(filled->quantity, dec("0.0734928697441928844457512496"));
    // The remaining 0.001015 USDT does not make the order look incomplete: the base ordered is
    // defined as the base bought, so both quantities match.
    EXPECT_EQ(filled->filled_quantity, filled->quantity);
    EXPECT_EQ(filled->average_price, dec("68.02"));
    EXPECT_EQ(filled->status, OrderStatus::Filled);
    // Without an average above zero nothing was bought: no base amount, never the quote.
    for (std::string_view average : {R"(,"avg_deal_price":"0")", R"(,"avg_deal_price":"")", ""}) {
        auto open = gate_spot_order_from_value(
            btc_usdt, *parse_stream_message(R"({"id":"2","status":"open","side":"buy","type":"market","amount":"5",)"
                                            R"("filled_total":"0","left":"5")" + std::string(average) + "}"));
        ASSERT_TRUE(open) << average;
        EXPECT_EQ(open->quantity, dec("0")) << average;
        EXPECT_EQ(open->filled_quantity, dec("0")) << average;
        // Nothing filled keeps the order New, even though its quantity is reported as 0 as well.
        EXPECT_EQ(open->status, OrderStatus::New) << average;
    }
    // A market sell's amounts are the base.
    auto sell = gate_spot_order_from_value(
        btc_usdt, *parse_stream_message(R"({"id":"3","status":"closed","side":"sell","type":"market","amount":"0.5",)"
                                        R"("filled_total":"34","avg_deal_price":"68","left":"0"})"));
    ASSERT_TRUE(sell);
    // The amount is taken unchanged, and 0.5 ordered less 0 left is 0.5 filled.
    EXPECT_EQ(sell->quantity, dec("0.5"));
    EXPECT_EQ(sell->filled_quantity, dec("0.5"));
}

TEST(GateOrderRows, FuturesRows) {
    const auto row = [](std::string_view fields) {
        return gate_futures_order_from_value(btc_usdt, *parse_stream_message("{" + std::string(fields) + "}"));
    };
    // The sign of the size gives the side and its absolute value the quantity. Of 3 contracts 1 is
    // left, so 2 are filled. A price of "0" marks a market order and is returned as no price.
    EXPECT_EQ(*row(R"("id":123,"size":-3,"left":1,"status":"open","price":"0")"),
              (model::Order{"123", std::nullopt, btc_usdt, Side::Sell, OrderType::Market, OrderStatus::PartiallyFilled, dec("3"),
                            dec("2"), std::nullopt, std::nullopt}));
    // The whole size is still left, so nothing is filled and the open order counts as New.
    EXPECT_EQ(row(R"("id":1,"size":5,"left":5,"status":"open")")->status, OrderStatus::New);
    EXPECT_EQ(row(R"("id":1,"size":5,"status":"finished","finish_as":"filled")")->status, OrderStatus::Filled);
    // An absent "left" is read as 0, which makes the finished order fully filled: 5 - 0 = 5.
    EXPECT_EQ(row(R"("id":1,"size":5,"status":"finished")")->filled_quantity, dec("5"));
    // "finished" alone does not tell how an order ended; "finish_as" decides, and "ioc" there
    // means the rest was cancelled.
    EXPECT_EQ(row(R"("id":1,"size":5,"status":"finished","finish_as":"ioc")")->status, OrderStatus::Canceled);
    // The id is a signed number and becomes text with its sign. A fill price of "0" means there is
    // no average yet, and a price above zero makes this a limit order.
    EXPECT_EQ(row(R"("id":-1,"size":5,"left":5,"status":"open","price":"25000.5","fill_price":"0","text":"t-a")"),
              (model::Order{"-1", "t-a", btc_usdt, Side::Buy, OrderType::Limit, OrderStatus::New, dec("5"), dec("0"),
                            dec("25000.5"), std::nullopt}));
    // The smallest 64-bit value has no positive counterpart in that type, since its absolute value
    // is one above the largest. The quantity must therefore be formed as a decimal or the negation
    // would overflow.
    EXPECT_EQ(row(R"("id":1,"size":-9223372036854775808,"status":"open")")->quantity, dec("9223372036854775808"));
    // Filled is plainly size less left, 1 - 3 = -2. The floor at zero that a spot row has does not
    // apply here.
    EXPECT_EQ(row(R"("id":1,"size":1,"left":3,"status":"open")")->filled_quantity, dec("-2"));
    // A futures id must be a number, where spot ids are texts. "left" may be absent but not null,
    // and a size must be whole.
    for (std::string_view bad : {R"("id":"123","size":1,"status":"open")", R"("id":1,"size":1,"left":null,"status":"open")",
                                 R"("id":1,"size":1.5,"status":"open")", R"("id":1,"size":1,"status":"new")"}) {
        EXPECT_NE(failure_of(row(bad)).get_if<model::ExchangeError::Deserialization>(), nullptr) << bad;
    }
    EXPECT_EQ(failure_of(row(R"("id":1,"size":1,"status":"new")")), model::ExchangeError::deserialization("unknown status \"new\""));
}

TEST(GateOrders, CancelQueryAndOpenOrdersOnBothMarkets) {
    ScriptedGate spot;
    // The replies are queued in the order of the calls below: the cancelled order, a single order,
    // then a list. Another order of calls would hand a list to the query and fail.
    spot.reply(spot_cancelled_row).reply(spot_order_row).reply("[" + std::string(spot_order_row) + "]");
    ASSERT_TRUE(spot.adapter->cancel_order(btc_usdt, "123"));
    ASSERT_TRUE(spot.adapter->query_order(btc_usdt, "a/b"));
    auto open = spot.adapter->open_orders(btc_usdt);
    ASSERT_TRUE(open) << open.error().to_string();
    EXPECT_EQ(open->size(), 1u);
    ASSERT_EQ(spot.rest->sent.size(), 3u);
    EXPECT_EQ(spot.rest->sent[0].method, HttpMethod::Delete);
    EXPECT_EQ(spot.rest->sent[0].url, "https://api.gate.test/api/v4/spot/orders/123?currency_pair=BTC_USDT");
    EXPECT_EQ(spot.rest->sent[1].method, HttpMethod::Get);
    // The slash in the id is sent as %2F, so the id stays a single path segment and does not
    // address another route.
    EXPECT_EQ(spot.rest->sent[1].url, "https://api.gate.test/api/v4/spot/orders/a%2Fb?currency_pair=BTC_USDT");
    EXPECT_EQ(spot.rest->sent[2].url, "https://api.gate.test/api/v4/spot/orders?currency_pair=BTC_USDT&status=open");
    // The parameters travel in the query string; neither the DELETE nor the two GETs carries a
    // body.
    for (const net::HttpRequest& r : spot.rest->sent) EXPECT_FALSE(r.body);

    // The futures order belongs to the market asked about, whatever contract the row names.
    ScriptedGate futures(MarketKind::UsdMFutures);
    const model::Symbol eth{"ETH", "USDT"};
    futures.reply(futures_cancelled_row).reply(futures_order_row).reply("[" + std::string(futures_order_row) + "]");
    ASSERT_TRUE(futures.adapter->cancel_order(eth, "15675394"));
    EXPECT_EQ(futures.adapter->query_order(eth, "15675394")->symbol, eth);
    EXPECT_EQ(futures.adapter->open_orders(eth)->at(0).symbol, eth);
    // The path of a single futures order has the id but no contract. The symbol given to cancel
    // and query therefore does not reach the venue; for a query it names the symbol of the result.
    EXPECT_EQ(futures.rest->sent[0].url, "https://api.gate.test/api/v4/futures/usdt/orders/15675394");
    EXPECT_EQ(futures.rest->sent[1].url, "https://api.gate.test/api/v4/futures/usdt/orders/15675394");
    EXPECT_EQ(futures.rest->sent[2].url, "https://api.gate.test/api/v4/futures/usdt/orders?contract=ETH_USDT&status=open");
}

// Before: any 2xx reply that was JSON passed for a cancel ("{}", "null"), and a price order
// reply without an id for a placement. Now a cancel needs the cancelled order, a placement its
// order or id, a query its order; anything else fails quoting the reply, short.
TEST(GateOrders, OnlyTheVenuesConfirmationIsASuccess) {
    OrderRequest stop = limit_buy("1", "290");
    stop.order_type = OrderType::StopLimit;
    stop.stop_price = dec("295");
    // The page is not JSON and, with over 4000 characters, is longer than an error may quote. It
    // checks the length limit along with the refusal.
    const std::string page = "<html><body>" + std::string(4000, 'x') + "</body></html>";
    for (MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        // The other bodies are valid JSON that confirms nothing: an object without members, a
        // null, and an id that is present but null.
        for (const std::string& body : {page, std::string("{}"), std::string("null"), std::string(R"({"id":null})")}) {
            SCOPED_TRACE(body.substr(0, 20));
            ScriptedGate venue(market);
            // One reply for each of the four calls below. As the replies are identical, their
            // order does not matter.
            for (int i = 0; i < 4; ++i) venue.reply(body);
            // The positions count further down: errors[0] belongs to the cancel and errors[3] to
            // the price order, and both have texts of their own.
            const model::ExchangeError errors[] = {failure_of(venue.adapter->cancel_order(btc_usdt, "1")),
                                                   failure_of(venue.adapter->query_order(btc_usdt, "1")),
                                                   failure_of(venue.adapter->place_order(limit_buy("1", "290"))),
                                                   failure_of(venue.adapter->place_order(stop))};
            for (const model::ExchangeError& error : errors) {
                ASSERT_TRUE(error.is<model::ExchangeError::Deserialization>()) << error.to_string();
                // The bound covers the whole message, so the quoted reply has to be cut down for
                // the page to fit.
                EXPECT_LE(error.to_string().size(), 1024u);
            }
            // The short bodies must be quoted in full at the end of the message. The page is left
            // out here because its quote is shortened and cannot end with the entire text.
            if (body != page) {
                EXPECT_TRUE(errors[0].to_string().ends_with(": " + body)) << errors[0].to_string();
                EXPECT_TRUE(errors[0].to_string().starts_with("deserialization error: cancel reply is not the cancelled order ("))
                    << errors[0].to_string();
                EXPECT_TRUE(errors[3].to_string().ends_with("price order reply without an order id: " + body))
                    << errors[3].to_string();
            }
        }
        // The venue's own replies confirm.
        ScriptedGate venue(market);
        const bool spot = market == MarketKind::Spot;
        // The first reply answers the cancel, the next two the placements. The ids come once as a
        // number and once as a text, and both must be accepted.
        venue.reply(spot ? spot_cancelled_row : futures_cancelled_row).reply(R"({"id":1432329})").reply(R"({"id":"1432330"})");
        EXPECT_TRUE(venue.adapter->cancel_order(btc_usdt, "1"));
        EXPECT_EQ(venue.adapter->place_order(stop)->id, "1432329");
        EXPECT_EQ(venue.adapter->place_order(stop)->id, "1432330");
    }
}

TEST(GateOrders, OrderFailures) {
    for (MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        ScriptedGate venue(market);
        EXPECT_EQ(failure_of(venue.adapter->open_orders(std::nullopt)),
                  model::ExchangeError::invalid_order("Gate open_orders requires a symbol"));
        // Escaping would not help with "..": its dots are valid in a path and would step up one
        // level. So this id is refused, whereas "a/b" is escaped and sent.
        EXPECT_EQ(failure_of(venue.adapter->cancel_order(btc_usdt, "..")),
                  model::ExchangeError::invalid_order("order id is not a usable path segment"));
        // Both calls are turned down before sending, so a caller's mistake costs no request.
        EXPECT_TRUE(venue.rest->sent.empty());
    }
    ScriptedGate futures(MarketKind::UsdMFutures);
    // The bad row stands between two good ones. The list is refused as a whole, so a caller cannot
    // mistake a shortened list for the full set of open orders.
    const std::string rows = R"([{"id":1,"size":1,"status":"open"},{"id":2,"size":1,"status":"new"},{"id":3,"size":1,"status":"open"}])";
    // The second reply is a single order where a list is expected. In the third the last row has
    // its id as a text and lacks its other fields; for that one the test checks just the kind of
    // the error.
    futures.reply(rows).reply(R"({"id":1})").reply(R"([{"id":1,"size":1,"status":"open"},{"id":"2"}])");
    EXPECT_EQ(failure_of(futures.adapter->open_orders(btc_usdt)), model::ExchangeError::deserialization("unknown status \"new\""));
    EXPECT_EQ(failure_of(futures.adapter->open_orders(btc_usdt)),
              model::ExchangeError::deserialization("invalid type: map, expected a sequence"));
    EXPECT_NE(failure_of(futures.adapter->open_orders(btc_usdt)).get_if<model::ExchangeError::Deserialization>(), nullptr);
    ScriptedGate spot;
    // An unknown order is reported as not found, with the venue's "message" as its text, so
    // callers can tell it from a reply that could not be read.
    spot.reply(R"({"label":"ORDER_NOT_FOUND","message":"Order not found"})", 404);
    EXPECT_EQ(failure_of(spot.adapter->query_order(btc_usdt, "1")), model::ExchangeError::not_found("Order not found"));
}

}  // namespace gate_orders_test
}  // namespace tarvex::exchanges::gate
