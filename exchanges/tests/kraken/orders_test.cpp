// Orders on both interfaces: the form fields in their order, the Futures "orderType" table, the
// refusals before anything is sent, the replies' identifiers, and both order readers.
#include "kraken/fixture.hpp"
#include "support/long_values.hpp"
#include "tarvex/exchanges/decimals.hpp"

namespace tarvex::exchanges::kraken {
namespace kraken_orders_test {

using model::MarketKind;
using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;

// Only the symbol, type and quantity are set. The side is left at the request's default, which the
// expected bodies show as a buy. Limit and stop prices are left empty, so those types are refused
// until the test adds them.
OrderRequest request(OrderType type, std::string_view quantity = "1") {
    OrderRequest r;
    r.symbol = btc_usd;
    r.order_type = type;
    r.quantity = dec(quantity);
    return r;
}

// The body after its nonce.
std::string spot_fields(const net::HttpRequest& sent) {
    // The request must carry a body, since it is dereferenced unchecked. "nonce=1&txid=a" gives
    // "txid=a". With no '&' the search returns npos, which wraps to 0 when 1 is added, so the
    // whole body comes back.
    const std::string& body = *sent.body;
    return body.substr(body.find('&') + 1);
}

TEST(KrakenSpotOrders, FieldsGoInTheirOrderAndTheTxidIsTheId) {
    struct Case {
        OrderRequest order;
        std::string fields;
    };
    // Numbers are sent without trailing zeros, so 0.5000 becomes 0.5 and 30000.10 becomes 30000.1.
    // The space in the client id checks percent-encoding (%20).
    OrderRequest limit = request(OrderType::Limit, "0.5000");
    limit.side = Side::Sell;
    limit.price = dec("30000.10");
    limit.time_in_force = TimeInForce::Ioc;
    limit.client_order_id = "my id";
    // A price on a market order is not dropped: it is sent as "price".
    OrderRequest market = request(OrderType::Market);
    market.price = dec("100");
    // On spot stops "price" carries the trigger and "price2" the limit, so the stop price of 100
    // goes first and the limit of 99 second. Swapping them would still give a well-formed order,
    // but one with another trigger.
    OrderRequest stop_limit = request(OrderType::StopLimit);
    stop_limit.price = dec("99");
    stop_limit.stop_price = dec("100");
    OrderRequest stop_market = request(OrderType::StopMarket);
    stop_market.stop_price = dec("-5");
    stop_market.price = dec("98");
    // Spot takes post-only and IOC together because they travel in separate fields, "oflags" and
    // "timeinforce"; Futures refuses the pair. A reduce_only of false adds no field.
    OrderRequest post = request(OrderType::Limit);
    post.price = dec("1");
    post.post_only = true;
    post.time_in_force = TimeInForce::Ioc;
    post.reduce_only = false;
    const Case cases[] = {
        {limit, "pair=XBTUSD&type=sell&ordertype=limit&volume=0.5&price=30000.1&timeinforce=IOC&cl_ord_id=my%20id"},
        {market, "pair=XBTUSD&type=buy&ordertype=market&volume=1&price=100"},
        {stop_limit, "pair=XBTUSD&type=buy&ordertype=stop-loss-limit&volume=1&price=100&price2=99"},
        {stop_market, "pair=XBTUSD&type=buy&ordertype=stop-loss&volume=1&price=-5&price2=98"},
        {post, "pair=XBTUSD&type=buy&ordertype=limit&volume=1&price=1&oflags=post&timeinforce=IOC"},
    };
    for (const Case& c : cases) {
        ScriptedKraken venue;
        // Two ids come back and the first becomes the order's id.
        venue.reply(spot_result(R"({"descr":{"order":"x"},"txid":["OUF4EM-FRGI2-MQMWZD","other"]})"));
        auto placed = venue.adapter->place_order(c.order);
        ASSERT_TRUE(placed) << c.fields;
        EXPECT_EQ(venue.sent().url, "https://spot.rest.test/0/private/AddOrder");
        EXPECT_EQ(spot_fields(venue.sent()), c.fields);
        // The returned order is built from the request and the new id, because the reply describes
        // the order only as text.
        EXPECT_EQ(*placed, accepted_order(c.order, "OUF4EM-FRGI2-MQMWZD", c.order.client_order_id));
    }
    // An empty list, an id that is not a string, a result without the list and a result that is an
    // array all mean that no id was received. None of them may pass as a placed order.
    for (std::string_view result : {R"({"txid":[]})", R"({"txid":[5]})", R"({"descr":{}})", "[]"}) {
        ScriptedKraken venue;
        venue.reply(spot_result(result));
        EXPECT_EQ(failure_of(venue.adapter->place_order(market)), model::ExchangeError::deserialization("missing txid")) << result;
    }
    ScriptedKraken broke;
    broke.reply(R"({"error":["EOrder:Insufficient funds"]})");
    // The venue's funds error becomes the adapter's own balance error, so a caller need not match
    // the venue's text.
    EXPECT_EQ(failure_of(broke.adapter->place_order(market)), model::ExchangeError::insufficient_balance());
}

TEST(KrakenFuturesOrders, TheOrderTypeTableAndTheFieldsInTheirOrder) {
    struct Case {
        OrderType type;
        TimeInForce tif;
        bool post_only;
        std::string_view order_type;
    };
    // Market orders and stops keep a single word whatever the time in force or post-only flag.
    // Only a plain limit varies: "post", "ioc" or otherwise "lmt". A limit or stop-limit that is
    // both IOC and post-only has no row here because it is refused before sending.
    const Case table[] = {
        {OrderType::Market, TimeInForce::Gtc, false, "mkt"},  {OrderType::Market, TimeInForce::Gtc, true, "mkt"},
        {OrderType::Market, TimeInForce::Ioc, false, "mkt"},  {OrderType::Market, TimeInForce::Ioc, true, "mkt"},
        {OrderType::Limit, TimeInForce::Gtc, false, "lmt"},   {OrderType::Limit, TimeInForce::Gtc, true, "post"},
        {OrderType::Limit, TimeInForce::Ioc, false, "ioc"},   {OrderType::StopMarket, TimeInForce::Gtc, false, "stp"},
        {OrderType::StopMarket, TimeInForce::Gtc, true, "stp"}, {OrderType::StopMarket, TimeInForce::Ioc, true, "stp"},
        {OrderType::StopLimit, TimeInForce::Gtc, false, "stp"}, {OrderType::StopLimit, TimeInForce::Gtc, true, "stp"},
        {OrderType::StopLimit, TimeInForce::Ioc, false, "stp"},
    };
    for (const Case& c : table) {
        ScriptedKraken venue(MarketKind::UsdMFutures);
        venue.reply(R"({"result":"success","sendStatus":{"order_id":"61ca5732-3478-42fe-8362-abbfd9465294","status":"placed"}})");
        OrderRequest order = request(c.type);
        order.symbol = btc_usdt;
        order.time_in_force = c.tif;
        order.post_only = c.post_only;
        // Limit forms need a price and stop forms a stop price. Without these the adapter would
        // refuse the order and no body would exist to check.
        if (c.type == OrderType::Limit || c.type == OrderType::StopLimit) order.price = dec("100");
        if (c.type == OrderType::StopMarket || c.type == OrderType::StopLimit) order.stop_price = dec("90");
        auto placed = venue.adapter->place_order(order);
        ASSERT_TRUE(placed) << c.order_type;
        EXPECT_EQ(placed->id, "61ca5732-3478-42fe-8362-abbfd9465294");
        // Only the start of the body is compared, up to the '&' after the symbol, since the fields
        // that follow depend on the type. The complete bodies are checked further down.
        EXPECT_TRUE(venue.sent().body->starts_with("orderType=" + std::string(c.order_type) + "&symbol=PF_XBTUSD&"))
            << *venue.sent().body;
    }

    ScriptedKraken venue(MarketKind::UsdMFutures);
    // Neither reply has a "status" beside its id, and both orders still count as placed. A status
    // matters only when it is present.
    venue.reply(R"({"result":"success","sendStatus":{"order_id":"a"}})").reply(R"({"result":"success","sendStatus":{"order_id":"b"}})");
    OrderRequest stop_limit = request(OrderType::StopLimit, "2.50");
    stop_limit.side = Side::Sell;
    stop_limit.price = dec("99.0");
    stop_limit.stop_price = dec("100");
    stop_limit.reduce_only = true;
    stop_limit.client_order_id = "c/1";
    ASSERT_TRUE(venue.adapter->place_order(stop_limit));
    OrderRequest market = request(OrderType::Market);
    market.price = dec("5");
    ASSERT_TRUE(venue.adapter->place_order(market));
    EXPECT_EQ(venue.sent(0).url, "https://futures.rest.test/derivatives/api/v3/sendorder");
    // A stop adds "stopPrice" and "triggerSignal", and its limit travels as "limitPrice", so "stp"
    // covers both kinds of stop and the presence of a limit tells them apart. Zeros are trimmed
    // (2.50 to 2.5, 99.0 to 99) and the slash in the client id is encoded as %2F.
    EXPECT_EQ(venue.sent(0).body, "orderType=stp&symbol=PF_XBTUSD&side=sell&size=2.5&reduceOnly=true&stopPrice=100&"
                                  "triggerSignal=mark&limitPrice=99&cliOrdId=c%2F1");
    // "reduceOnly" is sent even when false, whereas spot leaves it out. The market order's price
    // is passed on as "limitPrice", and there are no trigger fields.
    EXPECT_EQ(venue.sent(1).body, "orderType=mkt&symbol=PF_XBTUSD&side=buy&size=1&reduceOnly=false&limitPrice=5");

    for (std::string_view reply : {R"({"result":"success"})", R"({"sendStatus":{"status":"placed"}})", R"({"sendStatus":"x"})"}) {
        ScriptedKraken answered(MarketKind::UsdMFutures);
        answered.reply(reply);
        const auto error = failure_of(answered.adapter->place_order(market));
        // The expected message follows from the reply itself: without the word "sendStatus" the
        // object is missing, and otherwise the id is. A "sendStatus" that is a string has no id in
        // it, so it falls in the second group.
        EXPECT_EQ(error, model::ExchangeError::deserialization(reply.find("sendStatus") == std::string_view::npos ? "missing sendStatus"
                                                                                                         : "missing order_id"))
            << reply;
    }
}

TEST(KrakenOrders, RefusalsComeBeforeAnyNonceOrRequest) {
    const auto unsupported = [](std::string_view feature, std::string_view reason) {
        return unsupported_feature("Kraken", feature, reason);
    };
    // Each case breaks a rule the adapter checks by itself. Where an order breaks two, the
    // expected error records which check runs first.
    struct Case {
        MarketKind market;
        PositionMode mode;
        OrderRequest order;
        model::ExchangeError error;
    };
    OrderRequest reduce = request(OrderType::Market);
    reduce.reduce_only = true;
    // On a hedged Futures adapter this quantity of zero is reported as a hedge refusal, and on
    // spot as a bad quantity, so the position mode is checked before the order's own values.
    OrderRequest zero = request(OrderType::Market, "0");
    OrderRequest unpriced = request(OrderType::Limit);
    // The stop price is valid, which leaves the negative limit price as the only reason to refuse.
    OrderRequest negative = request(OrderType::StopLimit);
    negative.price = dec("-1");
    negative.stop_price = dec("1");
    OrderRequest unstopped = request(OrderType::StopMarket);
    OrderRequest stp = request(OrderType::Market);
    stp.self_trade_prevention = SelfTradePrevention::CancelMaker;
    OrderRequest fok = request(OrderType::Market);
    fok.time_in_force = TimeInForce::Fok;
    // Both prices are set so that the order passes the price checks and reaches the conflict
    // between post-only and IOC. Without them it would be refused earlier with another error.
    OrderRequest ioc_post = request(OrderType::StopLimit);
    ioc_post.price = dec("1");
    ioc_post.stop_price = dec("1");
    ioc_post.time_in_force = TimeInForce::Ioc;
    ioc_post.post_only = true;
    OrderRequest limit_ioc_post = ioc_post;
    limit_ioc_post.order_type = OrderType::Limit;
    // The run of blanks inside the message is part of the text compared, so tidying it here alone
    // would break the comparison.
    const model::ExchangeError hedge_refusal = model::ExchangeError::exchange(
        "unsupported", "Kraken Futures is one-way only; PositionMode::Hedge cannot be                           "
                       "expressed on its orders");
    // The same FOK order is refused on both interfaces but with different reasons, so the error
    // must name the interface that lacks it. The post-only and IOC conflict appears only for
    // Futures, for the stop-limit and the plain limit alike.
    const Case cases[] = {
        {MarketKind::Spot, PositionMode::OneWay, reduce,
         unsupported("reduce_only on a spot order", "spot holds balances, not positions, and has none to reduce")},
        // A hedged spot adapter places spot orders as ever; the first check still fires first.
        {MarketKind::Spot, PositionMode::Hedge, reduce,
         unsupported("reduce_only on a spot order", "spot holds balances, not positions, and has none to reduce")},
        {MarketKind::UsdMFutures, PositionMode::Hedge, zero, hedge_refusal},
        {MarketKind::Spot, PositionMode::OneWay, zero, model::ExchangeError::invalid_order("quantity must be positive")},
        {MarketKind::UsdMFutures, PositionMode::OneWay, unpriced, model::ExchangeError::invalid_order("limit order requires a price")},
        {MarketKind::Spot, PositionMode::OneWay, negative, model::ExchangeError::invalid_order("price must be positive")},
        {MarketKind::Spot, PositionMode::OneWay, unstopped, model::ExchangeError::invalid_order("stop order requires a stop price")},
        {MarketKind::UsdMFutures, PositionMode::OneWay, stp,
         unsupported("a self-trade-prevention policy", "Kraken's order APIs carry no STP field")},
        {MarketKind::Spot, PositionMode::OneWay, fok,
         unsupported("a FOK time-in-force", "Kraken's timeinforce is GTC, IOC or GTD")},
        {MarketKind::UsdMFutures, PositionMode::OneWay, fok,
         unsupported("a FOK time-in-force", "Kraken Futures orderType is mkt, lmt, post or ioc")},
        {MarketKind::UsdMFutures, PositionMode::OneWay, ioc_post,
         unsupported("post_only together with an IOC time-in-force", "both are Kraken Futures order types and only one is sent")},
        {MarketKind::UsdMFutures, PositionMode::OneWay, limit_ioc_post,
         unsupported("post_only together with an IOC time-in-force", "both are Kraken Futures order types and only one is sent")},
    };
    for (const Case& c : cases) {
        ScriptedKraken venue(c.market, test_credentials(), true, c.mode);
        EXPECT_EQ(failure_of(venue.adapter->place_order(c.order)), c.error) << c.error.to_string();
        EXPECT_TRUE(venue.rest->sent.empty());
        // A last nonce of 0 means none was drawn. An empty sent list alone would miss a refusal
        // that came after signing had begun, because a nonce can be used up without a request
        // leaving.
        EXPECT_EQ(KrakenAdapterAccess::last_nonce(*venue.adapter), 0u);
    }
    // Hedge mode is no refusal on spot.
    ScriptedKraken hedged_spot(MarketKind::Spot, test_credentials(), true, PositionMode::Hedge);
    hedged_spot.reply(spot_result(R"({"txid":["T"]})"));
    EXPECT_TRUE(hedged_spot.adapter->place_order(request(OrderType::Market)));
}

TEST(KrakenOrders, QueryCancelAndTheirRequests) {
    ScriptedKraken spot;
    // Two prices appear: the outer "price" is the average fill, where "0" means none yet, and the
    // one in "descr" is the limit. Half a unit of the two is filled, yet the status stays New,
    // because on spot it comes from the word "open" alone.
    spot.reply(spot_result(R"({"OQCLML-BW3P3-BUCMWZ":{"status":"open","vol":"2","vol_exec":"0.5","price":"0","cl_ord_id":"c-1",)"
                           R"("descr":{"type":"buy","ordertype":"limit","price":"100.5","pair":"XBTUSD"}}})"));
    // The result holds an order, but under another id. The reader looks up the id it asked for and
    // reports it as not found, and does not take whatever is there.
    spot.reply(spot_result(R"({"other":{}})"));
    spot.reply(spot_result(R"({"count":1})"));
    auto order = spot.adapter->query_order(btc_usd, "OQCLML-BW3P3-BUCMWZ");
    ASSERT_TRUE(order);
    EXPECT_EQ(*order, (Order{"OQCLML-BW3P3-BUCMWZ", "c-1", btc_usd, Side::Buy, OrderType::Limit, OrderStatus::New, dec("2"),
                             dec("0.5"), dec("100.5"), std::nullopt}));
    EXPECT_EQ(spot_fields(spot.sent(0)), "txid=OQCLML-BW3P3-BUCMWZ");
    EXPECT_EQ(spot.sent(0).url, "https://spot.rest.test/0/private/QueryOrders");
    EXPECT_EQ(failure_of(spot.adapter->query_order(btc_usd, "a&b")), model::ExchangeError::not_found("order a&b"));
    // The '&' must be encoded, or the id would split into a second form field. The error above
    // still shows the id as the caller wrote it.
    EXPECT_EQ(spot_fields(spot.sent(1)), "txid=a%26b");
    ASSERT_TRUE(spot.adapter->cancel_order(btc_usd, "OQCLML"));
    EXPECT_EQ(spot.sent(2).url, "https://spot.rest.test/0/private/CancelOrder");
    EXPECT_EQ(spot_fields(spot.sent(2)), "txid=OQCLML");

    ScriptedKraken futures(MarketKind::UsdMFutures);
    // The fields sit in a nested "order" while the status stands beside it. An empty client id and
    // a limit price of "0" both read as absent, and "post" reads as a limit order.
    futures.reply(R"({"result":"success","orders":[{"order":{"type":"ORDER","orderId":"x","cliOrdId":"","symbol":"PF_XBTUSD",)"
                  R"("side":"sell","quantity":3,"filled":"1","limitPrice":"0","orderType":"post"},"status":"partiallyFilled"}]})");
    futures.reply(R"({"result":"success","orders":[]})");
    futures.reply(R"({"result":"success","cancelStatus":{"status":"cancelled","order_id":"61ca","receivedTime":"2023-10-26T10:05:30.123Z"}})");
    // The fourth reply is for the second cancellation below. It fails in the envelope, before any
    // "cancelStatus" is looked at.
    futures.reply(R"({"result":"error","error":"orderNotFound"})");
    order = futures.adapter->query_order(btc_usdt, "61ca");
    ASSERT_TRUE(order);
    // The id is the one asked for, 61ca, and not the "x" in the reply. The symbol is likewise the
    // caller's BTC/USDT, although the product is PF_XBTUSD.
    EXPECT_EQ(*order, (Order{"61ca", std::nullopt, btc_usdt, Side::Sell, OrderType::Limit, OrderStatus::PartiallyFilled,
                             dec("3"), dec("1"), std::nullopt, std::nullopt}));
    EXPECT_EQ(futures.sent(0).url, "https://futures.rest.test/derivatives/api/v3/orders/status");
    // The ids go as a JSON list inside a form field, so ["61ca"] has its brackets and quotes
    // encoded as %5B, %22 and %5D.
    EXPECT_EQ(futures.sent(0).body, "orderIds=%5B%2261ca%22%5D");
    EXPECT_EQ(failure_of(futures.adapter->query_order(btc_usdt, "q")), model::ExchangeError::not_found("order q"));
    ASSERT_TRUE(futures.adapter->cancel_order(btc_usdt, "61ca"));
    EXPECT_EQ(futures.sent(2).url, "https://futures.rest.test/derivatives/api/v3/cancelorder");
    EXPECT_EQ(futures.sent(2).body, "order_id=61ca");
    // This not-found error carries the venue's word, while the one for the query above is built
    // from the id.
    EXPECT_EQ(failure_of(futures.adapter->cancel_order(btc_usdt, "61ca")), model::ExchangeError::not_found("orderNotFound"));
}

TEST(KrakenOrders, SpotOpenOrdersFilterByExactPairInKeyOrder) {
    const std::string open = R"({"open":{)"
                             R"("OB":{"status":"open","vol":"1","descr":{"type":"sell","ordertype":"market","pair":"XBTUSDT"}},)"
                             R"("OA":{"status":"pending","vol":1,"descr":{"type":"buy","ordertype":"limit","price":"5","pair":"XBTUSD"}},)"
                             R"("OC":{"status":"open","vol":"1","descr":{"type":"buy","ordertype":"limit","pair":"XXBTZUSD"}}}})";
    ScriptedKraken venue;
    // The same list is served twice, once for the filtered call and once for the unfiltered one.
    // The third result has no "open" member and must fail, not read as an empty list.
    venue.reply(spot_result(open)).reply(spot_result(open)).reply(spot_result(R"({"x":1})"));
    auto filtered = venue.adapter->open_orders(btc_usd);
    ASSERT_TRUE(filtered);
    // Only OA has the pair XBTUSD. XBTUSDT merely starts with it, and XXBTZUSD is a different
    // spelling, which an exact comparison does not accept.
    ASSERT_EQ(filtered->size(), 1u);
    EXPECT_EQ(filtered->at(0).id, "OA");
    EXPECT_EQ(venue.sent().url, "https://spot.rest.test/0/private/OpenOrders");
    // With no fields to send, the body is the nonce alone.
    EXPECT_EQ(*venue.sent().body, "nonce=1700000000000");
    auto all = venue.adapter->open_orders(std::nullopt);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 3u);
    // Each symbol is now derived from the order's own pair, and OA comes before OB although the
    // reply lists OB first.
    EXPECT_EQ(all->at(0).symbol, btc_usd);
    EXPECT_EQ(all->at(1).symbol, btc_usdt);
    EXPECT_EQ(all->at(1).id, "OB");
    // A pair spelled the long way is split at its quote, but its base is not translated: XXBTZUSD
    // gives XXBTZ and USD, not BTC.
    EXPECT_EQ(all->at(2).symbol, (model::Symbol{"XXBTZ", "USD"}));
    EXPECT_EQ(failure_of(venue.adapter->open_orders(std::nullopt)), model::ExchangeError::deserialization("missing open orders"));
}

TEST(KrakenOrders, SpotOpenOrdersReadTheTriggeredKindsAndRelativePrices) {
    // The venue's open orders as it lists them, read in key order: a stop the adapter placed
    // itself, a trailing stop with a relative price, the limit forms, a position settlement.
    const std::string open =
        R"({"open":{)"
        R"("OQCLML-BW3P3-BUCMWZ":{"refid":null,"userref":0,"status":"open","opentm":1688666559.8974,"starttm":0,"expiretm":0,)"
        R"("descr":{"pair":"XBTUSD","type":"sell","ordertype":"stop-loss","price":"25000.0","price2":"0","leverage":"none",)"
        R"("order":"sell 0.50000000 XBTUSD @ stop loss 25000.0","close":""},"vol":"0.50000000","vol_exec":"0.00000000",)"
        R"("cost":"0.00000","fee":"0.00000","price":"0.00000","stopprice":"0.00000","limitprice":"0.00000","misc":"","oflags":"fciq"},)"
        R"("OB5VMB-B4U2U-DK2WRW":{"refid":null,"userref":0,"status":"open","opentm":1688666560.1,"starttm":0,"expiretm":0,)"
        R"("descr":{"pair":"XBTUSD","type":"sell","ordertype":"trailing-stop","price":"+50.0000%","price2":"0","leverage":"none",)"
        R"("order":"sell 0.00010000 XBTUSD @ trailing stop +50.0000%","close":""},"vol":"0.00010000","vol_exec":"0.00000000",)"
        R"("cost":"0.00000","fee":"0.00000","price":"0.00000","stopprice":"0.00000","limitprice":"0.00000","misc":"","oflags":"fciq"},)"
        R"("OC":{"status":"open","vol":"1","descr":{"pair":"XBTUSD","type":"buy","ordertype":"trailing-stop-limit","price":"#5.0","price2":"+1.0"}},)"
        R"("OD":{"status":"open","vol":"1","descr":{"pair":"XBTUSD","type":"buy","ordertype":"take-profit-limit","price":"31000","price2":"31010"}},)"
        R"("OE":{"status":"pending","vol":"1","descr":{"pair":"XBTUSD","type":"sell","ordertype":"take-profit","price":"32000"}},)"
        R"("OF":{"status":"open","vol":"1","descr":{"pair":"XBTUSD","type":"buy","ordertype":"stop-loss-limit","price":"26000","price2":"26100"}},)"
        R"("OG":{"status":"open","vol":"2","vol_exec":"1","descr":{"pair":"XBTUSD","type":"sell","ordertype":"settle-position","price":"0"}}}})";
    ScriptedKraken venue;
    venue.reply(spot_result(open));
    auto orders = venue.adapter->open_orders(btc_usd);
    ASSERT_TRUE(orders) << orders.error().to_string();
    // The status is fixed at New because "open" and "pending" both map to it, and no row has an
    // average price. That leaves the type, prices and fill as what the rows below really test.
    const auto row = [](std::string_view id, Side side, OrderType type, std::string_view quantity,
                        std::optional<model::Decimal> price, std::string_view filled = "0") {
        return Order{std::string(id), std::nullopt, btc_usd, side, type, OrderStatus::New, dec(quantity), dec(filled), price,
                     std::nullopt};
    };
    // The reply begins with OQCLML, which sorts last and so ends the list. Trailing stops and
    // take-profits fold into the two stop types, and a position settlement becomes a market order.
    // OC has no price because "+1.0" is relative, while OD and OF take theirs from "price2". OG is
    // half filled and still New.
    EXPECT_EQ(*orders, (std::vector<Order>{
                           row("OB5VMB-B4U2U-DK2WRW", Side::Sell, OrderType::StopMarket, "0.0001", std::nullopt),
                           row("OC", Side::Buy, OrderType::StopLimit, "1", std::nullopt),
                           row("OD", Side::Buy, OrderType::StopLimit, "1", dec("31010")),
                           row("OE", Side::Sell, OrderType::StopMarket, "1", std::nullopt),
                           row("OF", Side::Buy, OrderType::StopLimit, "1", dec("26100")),
                           row("OG", Side::Sell, OrderType::Market, "2", std::nullopt, "1"),
                           row("OQCLML-BW3P3-BUCMWZ", Side::Sell, OrderType::StopMarket, "0.5", std::nullopt),
                       }));

    // A word the venue does not list still fails the list.
    ScriptedKraken unknown;
    // One order of an unknown kind fails the whole call. Skipping it would give the caller a list
    // that looks complete but lacks a live order.
    unknown.reply(spot_result(R"({"open":{"O":{"status":"open","vol":"1","descr":{"type":"buy","ordertype":"iceberg","pair":"XBTUSD"}}}})"));
    EXPECT_EQ(failure_of(unknown.adapter->open_orders(std::nullopt)),
              model::ExchangeError::deserialization("unknown order type \"iceberg\""));
}

// A triggered order's "price" is its trigger: a stop that executes at a limit states the limit
// in "price2", and one that executes at market has no price. Queried and listed orders alike.
TEST(KrakenOrders, ATriggeredOrdersPriceIsItsLimitNotItsTrigger) {
    struct Case {
        std::string_view descr;
        std::optional<model::Decimal> price;
    };
    // For the first case the price must be 54 and not the trigger of 55. The last case is the
    // reverse: a plain limit keeps "price", and its "price2" of "0" must not replace it or clear
    // it.
    const Case cases[] = {
        {R"({"pair":"XBTUSD","type":"sell","ordertype":"stop-loss-limit","price":"55.00000","price2":"54.00000"})", dec("54.00000")},
        {R"({"pair":"XBTUSD","type":"sell","ordertype":"take-profit-limit","price":"60.00000","price2":"59.50000"})", dec("59.50000")},
        {R"({"pair":"XBTUSD","type":"sell","ordertype":"stop-loss","price":"55.00000","price2":"0"})", std::nullopt},
        {R"({"pair":"XBTUSD","type":"sell","ordertype":"take-profit","price":"60.00000"})", std::nullopt},
        // A limit stated against the trigger is no price of its own.
        {R"({"pair":"XBTUSD","type":"sell","ordertype":"stop-loss-limit","price":"55.00000","price2":"+1.0"})", std::nullopt},
        {R"({"pair":"XBTUSD","type":"sell","ordertype":"limit","price":"55.00000","price2":"0"})", dec("55.00000")},
    };
    for (const Case& c : cases) {
        const std::string order = R"({"status":"open","vol":"1","vol_exec":"0","descr":)" + std::string(c.descr) + "}";
        ScriptedKraken venue;
        // The same order object is wrapped in two ways, keyed directly by id for the query and
        // under "open" for the list, so a difference between the two results can only come from
        // how each path reads it.
        venue.reply(spot_result(R"({"OQ":)" + order + "}")).reply(spot_result(R"({"open":{"OQ":)" + order + "}}"));
        auto queried = venue.adapter->query_order(btc_usd, "OQ");
        ASSERT_TRUE(queried) << c.descr;
        EXPECT_EQ(queried->price, c.price) << c.descr;
        auto listed = venue.adapter->open_orders(btc_usd);
        ASSERT_TRUE(listed) << c.descr;
        ASSERT_EQ(listed->size(), 1u) << c.descr;
        EXPECT_EQ(listed->front().price, c.price) << c.descr;
    }
}

TEST(KrakenOrders, FuturesOpenOrdersFilterIgnoringCase) {
    ScriptedKraken venue(MarketKind::UsdMFutures);
    const std::string open =
        R"({"result":"success","openOrders":[)"
        R"({"order_id":"1","symbol":"pf_xbtusd","side":"buy","orderType":"lmt","limitPrice":100,"unfilledSize":3,"filledSize":2,"status":"untouched"},)"
        R"({"order_id":"2","symbol":"PF_ETHUSD","side":"sell","orderType":"stp","unfilledSize":1,"status":"untouched"},)"
        R"({"order_id":"3","symbol":"PF_XBTUSD","side":"sell","orderType":"mkt","quantity":"4","cliOrdId":"mine"}]})";
    // The four replies serve the four calls in order. The last two are a list with an element that
    // is not an object and a reply with no list.
    venue.reply(open).reply(open).reply(R"({"result":"success","openOrders":[7]})").reply(R"({"result":"success"})");
    auto filtered = venue.adapter->open_orders(btc_usdt);
    ASSERT_TRUE(filtered);
    EXPECT_EQ(venue.sent().method, net::HttpMethod::Get);
    EXPECT_EQ(venue.sent().url, "https://futures.rest.test/derivatives/api/v3/openorders");
    // The lower-case pf_xbtusd and the upper-case PF_XBTUSD both pass the filter, and only the ETH
    // order drops out.
    ASSERT_EQ(filtered->size(), 2u);
    // There is no "quantity" field, so the total is the unfilled 3 plus the filled 2, which is 5.
    // Its status word "untouched" reads as New.
    EXPECT_EQ(filtered->at(0), (Order{"1", std::nullopt, btc_usdt, Side::Buy, OrderType::Limit, OrderStatus::New, dec("5"),
                                      dec("2"), dec("100"), std::nullopt}));
    // This order states its quantity of 4 directly and has no status, which reads as New. With no
    // fill given, the filled quantity is 0.
    EXPECT_EQ(filtered->at(1), (Order{"3", "mine", btc_usdt, Side::Sell, OrderType::Market, OrderStatus::New, dec("4"),
                                      dec("0"), std::nullopt, std::nullopt}));
    auto all = venue.adapter->open_orders(std::nullopt);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 3u);
    // Without a filter the symbol comes from the product, so PF_XBTUSD reads as BTC/USD. The
    // filtered call returned the same order under the caller's BTC/USDT.
    EXPECT_EQ(all->at(0).symbol, btc_usd);
    EXPECT_EQ(all->at(1).symbol, (model::Symbol{"ETH", "USD"}));
    // The number 7 has no side, and that is what the error reports. The ticker list skips such an
    // element, but a list of orders fails on it.
    EXPECT_EQ(failure_of(venue.adapter->open_orders(std::nullopt)), model::ExchangeError::deserialization("unknown side \"\""));
    EXPECT_EQ(failure_of(venue.adapter->open_orders(std::nullopt)), model::ExchangeError::deserialization("missing openOrders"));
}

TEST(KrakenOrderReaders, SpotOrderRows) {
    // The expectation is either an order or an error, so one table covers both outcomes.
    struct Case {
        std::string_view object;
        std::expected<Order, model::ExchangeError> read;
    };
    // The quantity of 2, the buy side and the id are fixed to match the rows, so each case states
    // only what it varies.
    const auto order = [](OrderType type, OrderStatus status, std::string_view filled, std::optional<model::Decimal> price,
                          std::optional<model::Decimal> average) {
        return Order{"id", std::nullopt, btc_usd, Side::Buy, type, status, dec("2"), dec(filled), price, average};
    };
    // A fill that does not parse ("x") counts as 0, but a missing total "vol" fails the read. A
    // closed order is Filled even with no fill reported, since the word alone decides. Sides are
    // matched by exact case, so "Buy" is refused, and a missing "descr" shows up as an empty side.
    const Case cases[] = {
        {R"({"status":"open","vol":"2","vol_exec":"1.5","descr":{"type":"buy","ordertype":"limit","price":"10"}})",
         order(OrderType::Limit, OrderStatus::New, "1.5", dec("10"), std::nullopt)},
        {R"({"status":"closed","vol":2,"price":"9.5","descr":{"type":"buy","ordertype":"market","price":0}})",
         order(OrderType::Market, OrderStatus::Filled, "0", std::nullopt, dec("9.5"))},
        {R"({"status":"canceled","vol":"2","vol_exec":"x","descr":{"type":"buy","ordertype":"market"}})",
         order(OrderType::Market, OrderStatus::Canceled, "0", std::nullopt, std::nullopt)},
        {R"({"status":"expired","vol":"2","descr":{"type":"buy","ordertype":"market"}})",
         order(OrderType::Market, OrderStatus::Expired, "0", std::nullopt, std::nullopt)},
        // A price text that does not read is no price; a value of another kind still fails.
        {R"({"status":"open","vol":"2","descr":{"type":"buy","ordertype":"limit","price":"abc"}})",
         order(OrderType::Limit, OrderStatus::New, "0", std::nullopt, std::nullopt)},
        {R"({"status":"open","vol":"2","descr":{"type":"buy","ordertype":"limit","price":true}})",
         std::unexpected(json_decimal(model::BufferedValue(true)).error())},
        {R"({"status":"open","vol":"2"})", std::unexpected(model::ExchangeError::deserialization("unknown side \"\""))},
        {R"({"status":"open","vol":"2","descr":{"type":"Buy","ordertype":"limit"}})",
         std::unexpected(model::ExchangeError::deserialization("unknown side \"Buy\""))},
        {R"({"status":"done","vol":"2","descr":{"type":"buy","ordertype":"limit"}})",
         std::unexpected(model::ExchangeError::deserialization("unknown status \"done\""))},
        {R"({"status":"open","descr":{"type":"buy","ordertype":"limit"}})",
         std::unexpected(model::ExchangeError::deserialization("missing field \"vol\""))},
    };
    for (const Case& c : cases) {
        // The parsed document is dereferenced unchecked, so every row in the table has to be
        // well-formed JSON even when the order in it is bad.
        auto read = kraken_read_spot_order(btc_usd, "id", *read_document(c.object));
        if (c.read) {
            EXPECT_EQ(read, c.read) << c.object;
        } else {
            EXPECT_EQ(failure_of(read), c.read.error()) << c.object;
        }
    }
}

TEST(KrakenOrderReaders, FuturesOrderStatusesTypesAndQuantities) {
    // Case is ignored here, unlike the spot side. "expired" becomes Canceled, where spot has
    // Expired of its own, and a word that is not recognised, or an empty one, reads as New and
    // does not fail.
    const std::pair<std::string_view, OrderStatus> statuses[] = {
        {"CANCELLED", OrderStatus::Canceled}, {"expired", OrderStatus::Canceled}, {"rejected", OrderStatus::Rejected},
        {"partiallyFilled", OrderStatus::PartiallyFilled}, {"fullyExecuted", OrderStatus::Filled},
        {"FILLED", OrderStatus::Filled}, {"placed", OrderStatus::New}, {"", OrderStatus::New}};
    for (const auto& [status, expected] : statuses) {
        // The side is the one field that cannot be left out. Quantity and type are missing here
        // and the order still reads.
        const std::string element = R"({"side":"buy","status":")" + std::string(status) + R"("})";
        auto read = kraken_read_futures_order(btc_usd, "i", *read_document(element));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->status, expected) << status;
    }
    // Type words are compared without regard to case, and "stop_limit" counts as a limit. "stp"
    // does not, although the adapter sends that word for stop-limit orders too.
    for (std::string_view type : {"post", "lmt", "LIMIT", "stop_limit"}) EXPECT_TRUE(kraken_futures_is_limit(type)) << type;
    for (std::string_view type : {"mkt", "stp", "take_profit", ""}) EXPECT_FALSE(kraken_futures_is_limit(type)) << type;

    auto sized = kraken_read_futures_order(btc_usd, "i", *read_document(R"({"side":"sell","filledSize":2,"unfilledSize":"3"})"));
    ASSERT_TRUE(sized);
    // With no total given, the quantity is the sum 2 + 3 = 5, and it must work when one part is a
    // number and the other a string.
    EXPECT_EQ(sized->quantity, dec("5"));
    EXPECT_EQ(sized->filled_quantity, dec("2"));
    // The nested order holds the fields, the element its status.
    auto nested = kraken_read_futures_order(
        btc_usd, "i", *read_document(R"({"order":{"side":"buy","filled":"x","filledSize":"1","quantity":"x","limitPrice":7},"status":"x","side":"sell"})"));
    ASSERT_TRUE(nested);
    // Both levels have a side and the nested "buy" wins over the outer "sell".
    EXPECT_EQ(nested->side, Side::Buy);
    // The unreadable "filled" gives way to "filledSize", which is 1. The unreadable "quantity"
    // then gives way to filled plus unfilled, and with no unfilled size that is 1 + 0 = 1.
    EXPECT_EQ(nested->quantity, dec("1"));
    EXPECT_EQ(nested->price, dec("7"));
    EXPECT_EQ(failure_of(kraken_read_futures_order(btc_usd, "i", *read_document(R"({"side":"long"})"))),
              model::ExchangeError::deserialization("unknown side \"long\""));
    // The filled size is 2^96 - 1, so adding the unfilled 1 goes past what a 96-bit coefficient
    // can hold. The read must fail and not return a wrapped or rounded quantity.
    EXPECT_FALSE(kraken_read_futures_order(
        btc_usd, "i", *read_document(R"({"side":"buy","filledSize":"79228162514264337593543950335","unfilledSize":1})")));
}

// A cancellation succeeds only on the venue's word for it: the spot result's count of orders
// cancelled (or pending), the Futures "cancelStatus" of "cancelled". Anything else fails, quoting
// the reply.
TEST(KrakenOrders, ACancelSucceedsOnlyOnTheVenuesConfirmation) {
    struct Case {
        MarketKind market;
        std::string reply;
        std::optional<model::ExchangeError> error;
    };
    // A count of 0 succeeds only with "pending" set to true, because the venue has then accepted
    // the cancellation without finishing it. On Futures, "notFound" and "filled" are clear answers
    // and get errors of their own, while a reply with no "cancelStatus" is quoted because its
    // meaning is unknown.
    const Case cases[] = {
        {MarketKind::Spot, spot_result(R"({"count":1})"), std::nullopt},
        {MarketKind::Spot, spot_result(R"({"count":0,"pending":true})"), std::nullopt},
        {MarketKind::Spot, spot_result(R"({"count":0})"), model::ExchangeError::deserialization(R"(no order cancelled (reply: {"count":0}))")},
        {MarketKind::Spot, spot_result(R"({})"), model::ExchangeError::deserialization("no order cancelled (reply: {})")},
        {MarketKind::Spot, spot_result("null"), model::ExchangeError::deserialization("no order cancelled (reply: null)")},
        {MarketKind::UsdMFutures, R"({"result":"success","cancelStatus":{"status":"cancelled","order_id":"61ca"}})", std::nullopt},
        {MarketKind::UsdMFutures, R"({"result":"success","cancelStatus":{"status":"notFound"}})",
         model::ExchangeError::not_found("order 61ca")},
        {MarketKind::UsdMFutures, R"({"result":"success","cancelStatus":{"status":"filled","order_id":"61ca"}})",
         model::ExchangeError::order_rejected("filled", "")},
        {MarketKind::UsdMFutures, R"({"result":"success"})",
         model::ExchangeError::deserialization(R"(missing cancelStatus (reply: {"result":"success"}))")},
        {MarketKind::UsdMFutures, "{}", model::ExchangeError::deserialization("missing cancelStatus (reply: {})")},
        {MarketKind::UsdMFutures, "null", model::ExchangeError::deserialization("missing cancelStatus (reply: null)")},
    };
    for (const Case& c : cases) {
        ScriptedKraken venue(c.market);
        venue.reply(c.reply);
        // The id is the same in each case, which is why the not-found error above names 61ca
        // although that reply carries no id.
        auto cancelled = venue.adapter->cancel_order(btc_usd, "61ca");
        if (c.error) {
            EXPECT_EQ(failure_of(cancelled), *c.error) << c.reply;
        } else {
            EXPECT_TRUE(cancelled) << c.reply;
        }
    }
}

// The venue answers an order it refused with the reason as the status, at times beside an id.
TEST(KrakenOrders, AFuturesOrderIsPlacedOnlyWhenItsStatusSaysSo) {
    ScriptedKraken venue(MarketKind::UsdMFutures);
    // The first reply has an id, so a reader that stopped at the id would report a live order that
    // the venue never accepted. The second has no id, and the error must still give the status and
    // not complain of a missing id.
    venue.reply(R"({"result":"success","sendStatus":{"order_id":"61ca","status":"postWouldExecute","orderEvents":[]}})")
        .reply(R"({"result":"success","sendStatus":{"status":"insufficientAvailableFunds"}})");
    EXPECT_EQ(failure_of(venue.adapter->place_order(request(OrderType::Market))),
              model::ExchangeError::order_rejected("postWouldExecute", ""));
    EXPECT_EQ(failure_of(venue.adapter->place_order(request(OrderType::Market))),
              model::ExchangeError::order_rejected("insufficientAvailableFunds", ""));
}

// A reply of status 200 that is an error page, an empty object or null confirms no placement,
// cancellation or query, on either interface, and the error says so briefly.
TEST(KrakenOrders, AReplyThatIsNoConfirmationFailsEveryOrderOperation) {
    const std::string page = "<html><head><title>502 Bad Gateway</title></head><body>" + std::string(4096, 'x') + "</body></html>";
    // The price lets the order pass the adapter's own checks. Without it the placement would fail
    // before reading the reply, and the test would prove nothing about that reply.
    OrderRequest limit = request(OrderType::Limit);
    limit.price = dec("100");
    for (MarketKind market : {MarketKind::Spot, MarketKind::UsdMFutures}) {
        for (const std::string& body : {page, std::string("{}"), std::string("null")}) {
            ScriptedKraken venue(market);
            // One copy is queued for each of the three operations, so every one of them meets the
            // same unusable reply.
            venue.reply(body).reply(body).reply(body);
            const std::string errors[] = {failure_of(venue.adapter->place_order(limit)).to_string(),
                                          failure_of(venue.adapter->cancel_order(btc_usd, "61ca")).to_string(),
                                          failure_of(venue.adapter->query_order(btc_usd, "61ca")).to_string()};
            for (const std::string& error : errors) {
                EXPECT_NE(error, model::ExchangeError::timeout().to_string()) << body.substr(0, 40);  // it failed
                // The filler in the page exceeds 4 KB, so an error that quoted the body whole
                // would show up here as too long.
                EXPECT_LE(error.size(), exchanges::testing::short_error_bytes) << error.substr(0, 200);
            }
        }
    }
}

}  // namespace kraken_orders_test
}  // namespace tarvex::exchanges::kraken
