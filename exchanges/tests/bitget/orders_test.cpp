// Orders: the local checks, the exact bodies of the ordinary and the plan endpoint in both forms,
// the placement replies, cancelling, querying and the open orders.
#include "bitget/fixture.hpp"
#include "tarvex/exchanges/decimals.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_orders_test {

using model::MarketKind;
using model::OrderType;
using model::Side;
using namespace testing;

// These four configurations are shared by the tests below and are const, so no test can change
// what another one runs with. Each venue is built from one of them.
const AdapterConfig spot = settings(MarketKind::Spot);
const AdapterConfig one_way = settings(MarketKind::UsdMFutures);
const AdapterConfig hedge = settings(MarketKind::UsdMFutures, PositionMode::Hedge);
// The third argument selects isolated margin. Left out, it gives the "crossed" mode that the other
// futures bodies carry.
const AdapterConfig isolated = settings(MarketKind::UsdMFutures, PositionMode::OneWay, true);

// Makes a change to a request that with() can apply, like reduce or post_only. The inner lambda
// holds the policy by value because it is used after the outer call has returned.
const auto policy = [](SelfTradePrevention p) { return [p](OrderRequest& r) { r.self_trade_prevention = p; }; };

// One order and the exact request it must cause. The configuration and the request are held by
// value, while the texts are views, so they must refer to string literals or to something else
// that outlives the case.
struct BodyCase {
    std::string_view name;
    AdapterConfig config;
    OrderRequest request;
    std::string_view path;
    std::string_view body;
};

// Builds the table on each call. Its bodies are compared as whole texts, so each row pins the
// members present, those left out, their order and the spelling of the numbers.
std::vector<BodyCase> body_cases() {
    // Market and limit orders on spot. "force" is sent for market orders too, and "post_only"
    // takes the place of the time in force there. A given price is sent even when it is zero on a
    // market sell. A market buy sends the quote to spend as its size: 0.0735 x 68.02 = 4.99947. An
    // empty client id is still sent, as an empty text, and quotes inside one are escaped so that
    // it cannot add members to the body.
    constexpr std::string_view spot_plain = "/api/v2/spot/trade/place-order";
    // Stop orders on spot. The stop price becomes triggerPrice and the order's price, if given,
    // executePrice, even for a stop market. This form has no member for the time in force,
    // post-only or the self-trade policy, so they are dropped without a refusal. A negative
    // trigger of -5 goes out as it is; no local check stops it.
    constexpr std::string_view spot_plan = "/api/v2/spot/trade/place-plan-order";
    // Market and limit orders on futures, with the margin coin, margin mode and product type
    // added. In one-way mode a reducing order keeps its side and carries reduceOnly "YES". In
    // hedge mode reduceOnly is absent and tradeSide says "open" or "close" instead; a close also
    // sends the opposite side.
    constexpr std::string_view mix_plain = "/api/v2/mix/order/place-order";
    // Stop orders on futures. They follow the same one-way and hedge rules as the ordinary form,
    // so a reducing stop-limit buy in hedge mode goes out as side "sell" with tradeSide "close".
    // The trigger type is "mark_price" here, where the spot form sends "fill_price".
    constexpr std::string_view mix_plan = "/api/v2/mix/order/place-plan-order";
    // The members of each body stand in alphabetical order, and a new one must be put in its place
    // or the comparison fails. Numbers lose their trailing zeros: 1.500 is sent as 1.5 and 300.10
    // as 300.1, while 0.00000001 stays in plain digits without an exponent.
    return {
        {"market sell", spot, order_of(OrderType::Market, Side::Sell, "10"), spot_plain,
         R"({"force":"gtc","orderType":"market","side":"sell","size":"10","symbol":"BTCUSDT"})"},
        {"spot market buy spends quantity x price", spot, order_of(OrderType::Market, Side::Buy, "0.0735", "68.02"),
         spot_plain,
         R"({"force":"gtc","orderType":"market","price":"68.02","side":"buy","size":"4.99947","symbol":"BTCUSDT"})"},
        {"market with a price of zero", spot, with(order_of(OrderType::Market, Side::Sell, "1.500", "0"), ioc), spot_plain,
         R"({"force":"ioc","orderType":"market","price":"0","side":"sell","size":"1.5","symbol":"BTCUSDT"})"},
        {"market post-only gtc", spot, with(order_of(OrderType::Market, Side::Sell, "1"), post_only), spot_plain,
         R"({"force":"post_only","orderType":"market","side":"sell","size":"1","symbol":"BTCUSDT"})"},
        {"limit fok", spot, with(order_of(OrderType::Limit, Side::Buy, "0.00000001", "300.10"), fok), spot_plain,
         R"({"force":"fok","orderType":"limit","price":"300.1","side":"buy","size":"0.00000001","symbol":"BTCUSDT"})"},
        {"cancel maker", spot, with(order_of(OrderType::Limit, Side::Buy, "1", "5"), policy(SelfTradePrevention::CancelMaker)),
         spot_plain, R"({"force":"gtc","orderType":"limit","price":"5","side":"buy","size":"1","stpMode":"cancel_maker","symbol":"BTCUSDT"})"},
        {"cancel taker", spot, with(order_of(OrderType::Limit, Side::Buy, "1", "5"), policy(SelfTradePrevention::CancelTaker)),
         spot_plain, R"({"force":"gtc","orderType":"limit","price":"5","side":"buy","size":"1","stpMode":"cancel_taker","symbol":"BTCUSDT"})"},
        {"cancel both, client id with a quote", spot,
         with(with(order_of(OrderType::Limit, Side::Sell, "3", "9"), policy(SelfTradePrevention::CancelBoth)),
              client("a\",\"size\":\"1\\")),
         spot_plain,
         R"({"clientOid":"a\",\"size\":\"1\\","force":"gtc","orderType":"limit","price":"9","side":"sell","size":"3","stpMode":"cancel_both","symbol":"BTCUSDT"})"},
        {"an empty client id", spot, with(order_of(OrderType::Market, Side::Sell, "1"), client("")), spot_plain,
         R"({"clientOid":"","force":"gtc","orderType":"market","side":"sell","size":"1","symbol":"BTCUSDT"})"},
        {"futures one-way", one_way, order_of(OrderType::Market, Side::Buy, "1"), mix_plain,
         R"({"force":"gtc","marginCoin":"USDT","marginMode":"crossed","orderType":"market","productType":"USDT-FUTURES","side":"buy","size":"1","symbol":"BTCUSDT"})"},
        {"futures every member", one_way,
         with(with(with(order_of(OrderType::Limit, Side::Sell, "2", "7"), reduce), client("c1")),
              policy(SelfTradePrevention::CancelTaker)),
         mix_plain,
         R"({"clientOid":"c1","force":"gtc","marginCoin":"USDT","marginMode":"crossed","orderType":"limit","price":"7","productType":"USDT-FUTURES","reduceOnly":"YES","side":"sell","size":"2","stpMode":"cancel_taker","symbol":"BTCUSDT"})"},
        {"futures isolated", isolated, order_of(OrderType::Market, Side::Sell, "1"), mix_plain,
         R"({"force":"gtc","marginCoin":"USDT","marginMode":"isolated","orderType":"market","productType":"USDT-FUTURES","side":"sell","size":"1","symbol":"BTCUSDT"})"},
        {"hedge open", hedge, order_of(OrderType::Market, Side::Buy, "1"), mix_plain,
         R"({"force":"gtc","marginCoin":"USDT","marginMode":"crossed","orderType":"market","productType":"USDT-FUTURES","side":"buy","size":"1","symbol":"BTCUSDT","tradeSide":"open"})"},
        // A hedge close names the position: a sell closes the long ("buy"), a buy the short ("sell").
        {"hedge close of a long", hedge, with(order_of(OrderType::Market, Side::Sell, "1"), reduce), mix_plain,
         R"({"force":"gtc","marginCoin":"USDT","marginMode":"crossed","orderType":"market","productType":"USDT-FUTURES","side":"buy","size":"1","symbol":"BTCUSDT","tradeSide":"close"})"},
        {"hedge close of a short", hedge, with(order_of(OrderType::Limit, Side::Buy, "2", "7"), reduce), mix_plain,
         R"({"force":"gtc","marginCoin":"USDT","marginMode":"crossed","orderType":"limit","price":"7","productType":"USDT-FUTURES","side":"sell","size":"2","symbol":"BTCUSDT","tradeSide":"close"})"},
        {"hedge open sell", hedge, order_of(OrderType::Market, Side::Sell, "1"), mix_plain,
         R"({"force":"gtc","marginCoin":"USDT","marginMode":"crossed","orderType":"market","productType":"USDT-FUTURES","side":"sell","size":"1","symbol":"BTCUSDT","tradeSide":"open"})"},
        {"spot stop market", spot, order_of(OrderType::StopMarket, Side::Sell, "1", {}, "250"), spot_plan,
         R"({"orderType":"market","side":"sell","size":"1","symbol":"BTCUSDT","triggerPrice":"250","triggerType":"fill_price"})"},
        {"spot stop limit ignores post-only, ioc and the policy", spot,
         with(with(with(with(order_of(OrderType::StopLimit, Side::Buy, "2", "10", "11"), post_only), ioc),
                   policy(SelfTradePrevention::CancelBoth)),
              client("s\"1")),
         spot_plan,
         R"({"clientOid":"s\"1","executePrice":"10","orderType":"limit","side":"buy","size":"2","symbol":"BTCUSDT","triggerPrice":"11","triggerType":"fill_price"})"},
        {"stop market with a price and a negative trigger", spot, order_of(OrderType::StopMarket, Side::Sell, "1", "3", "-5"),
         spot_plan,
         R"({"executePrice":"3","orderType":"market","side":"sell","size":"1","symbol":"BTCUSDT","triggerPrice":"-5","triggerType":"fill_price"})"},
        {"futures plan one-way reduce-only", one_way, with(order_of(OrderType::StopMarket, Side::Sell, "1", {}, "250"), reduce),
         mix_plan,
         R"({"marginCoin":"USDT","marginMode":"crossed","orderType":"market","planType":"normal_plan","productType":"USDT-FUTURES","reduceOnly":"YES","side":"sell","size":"1","symbol":"BTCUSDT","triggerPrice":"250","triggerType":"mark_price"})"},
        {"futures plan hedge close of a short", hedge, with(order_of(OrderType::StopLimit, Side::Buy, "1", "249", "250"), reduce),
         mix_plan,
         R"({"executePrice":"249","marginCoin":"USDT","marginMode":"crossed","orderType":"limit","planType":"normal_plan","productType":"USDT-FUTURES","side":"sell","size":"1","symbol":"BTCUSDT","tradeSide":"close","triggerPrice":"250","triggerType":"mark_price"})"},
        {"futures plan hedge open isolated", settings(MarketKind::UsdMFutures, PositionMode::Hedge, true),
         order_of(OrderType::StopMarket, Side::Buy, "1", {}, "250"), mix_plan,
         R"({"marginCoin":"USDT","marginMode":"isolated","orderType":"market","planType":"normal_plan","productType":"USDT-FUTURES","side":"buy","size":"1","symbol":"BTCUSDT","tradeSide":"open","triggerPrice":"250","triggerType":"mark_price"})"},
    };
}

TEST(BitgetPlaceOrder, SendsTheExactBodyOfEachOrder) {
    for (const BodyCase& c : body_cases()) {
        SCOPED_TRACE(c.name);
        // A new venue for each case, so the request looked at below is the one this order caused.
        ScriptedBitget venue(c.config);
        // The reply has to name an order, or place_order would fail although the request was
        // right.
        venue.reply_data(place_data);
        auto placed = venue.adapter->place_order(c.request);
        ASSERT_TRUE(placed) << failure_of(placed).to_string();
        // This must stop the test on a mismatch, because the next line takes the first request
        // without a bounds check.
        ASSERT_EQ(venue.rest->sent.size(), 1u);
        const net::HttpRequest& sent = venue.rest->sent[0];
        EXPECT_EQ(sent.method, net::HttpMethod::Post);
        EXPECT_EQ(sent.url, "https://rest.bitget.test" + std::string(c.path));
        EXPECT_EQ(sent.body, std::string(c.body));
    }
}

// The returned order is built from the request plus the ids in the reply, since the reply has no
// other order data.
TEST(BitgetPlaceOrder, TheResultIsTheRequestAsPlaced) {
    ScriptedBitget venue;
    // Four replies are queued and used up in this order, one by each placement below. Adding or
    // moving a placement shifts the replies of those after it.
    venue.reply_data(place_data).reply_data(R"({"orderId":"1002","clientOid":""})").reply_data(place_data).reply_data("{}");
    const OrderRequest limit = with(order_of(OrderType::Limit, Side::Sell, "2", "7"), client("mine"));
    // The members not set below keep their defaults, so the comparison also demands a filled
    // quantity of zero and no average price.
    model::Order expected;
    expected.id = "1001";
    expected.client_order_id = "121211212122";  // the venue's, on the ordinary path
    expected.symbol = btc_usdt;
    expected.side = Side::Sell;
    expected.order_type = OrderType::Limit;
    expected.status = model::OrderStatus::New;
    expected.quantity = dec("2");
    expected.price = dec("7");
    EXPECT_EQ(venue.adapter->place_order(limit), expected);
    expected.id = "1002";
    // An empty client id in the reply gives none. The caller's "mine" is not put back on this
    // path.
    expected.client_order_id.reset();
    EXPECT_EQ(venue.adapter->place_order(limit), expected);
    // A plan order keeps the caller's client id, or none.
    const OrderRequest stop = with(order_of(OrderType::StopMarket, Side::Buy, "1", {}, "9"), client("mine"));
    // This uses the third reply, which holds the venue's client id as the first one did, yet the
    // result must say "mine".
    auto placed = venue.adapter->place_order(stop);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->client_order_id, std::optional<std::string>("mine"));
    EXPECT_EQ(placed->order_type, OrderType::StopMarket);
    // The trigger of 9 is not reported as the price, so a caller cannot mistake it for a limit.
    EXPECT_EQ(placed->price, std::nullopt);
    EXPECT_EQ(placed->filled_quantity, model::Decimal{});
    // The last queued reply is {}, which has no order id, so the placement fails and the message
    // quotes the data.
    auto without = venue.adapter->place_order(order_of(OrderType::StopMarket, Side::Buy, "1", {}, "9"));
    EXPECT_EQ(failure_of(without), model::ExchangeError::deserialization("no order id in the reply (data: {})"));
}

// Only data that names the order the venue placed confirms a placement, on either path.
TEST(BitgetPlaceOrder, AReplyWithoutAnOrderIdIsNoConfirmation) {
    // A limit order and a stop market order, one for each of the two endpoints.
    for (const OrderRequest& request : {order_of(OrderType::Limit, Side::Sell, "2", "7"),
                                        order_of(OrderType::StopMarket, Side::Buy, "1", {}, "9")}) {
        // The id is missing or empty, in the object form and in the array form. All four can be
        // read as a reply, so the failure comes from the check of the id and not from the reader.
        // A client id alone, "c", is not enough.
        for (std::string_view data : {"{}", R"({"orderId":"","clientOid":"c"})", R"([])", R"(["","c"])"}) {
            ScriptedBitget venue;
            venue.reply_data(data);
            EXPECT_EQ(failure_of(venue.adapter->place_order(request)),
                      model::ExchangeError::deserialization("no order id in the reply (data: " + std::string(data) + ")"))
                << data;
        }
    }
}

// The request spends 4.99947 USDT, but the caller gets back the 0.0735 BTC asked for. The
// converted size belongs to the body and must not leak into the result.
TEST(BitgetPlaceOrder, ASpotMarketBuyIsReportedInItsBaseQuantity) {
    ScriptedBitget venue;
    venue.reply_data(place_data);
    auto placed = venue.adapter->place_order(order_of(OrderType::Market, Side::Buy, "0.0735", "68.02"));
    ASSERT_TRUE(placed) << failure_of(placed).to_string();
    EXPECT_EQ(placed->quantity, dec("0.0735"));
    EXPECT_EQ(placed->price, dec("68.02"));
}

TEST(BitgetPlaceOrder, RefusalsComeInOrderAndSendNothing) {
    struct Case {
        AdapterConfig config;
        OrderRequest request;
        std::string expected;
    };
    // The long run of spaces is part of the message. The text is compared whole, so it must not be
    // tidied here alone.
    const std::string reduce_refusal =
        "exchange error (code unsupported): Bitget: reduce_only on a spot order cannot be expressed on this order path "
        "(spot holds balances, not positions, and has none to reduce);                  sending the order without it "
        "would place a different order than requested";
    const std::string post_only_refusal =
        "exchange error (code unsupported): Bitget: post_only together with a non-GTC time-in-force cannot be expressed "
        "on this order path (`post_only` is one of the values Bitget's `force` field takes);                  sending "
        "the order without it would place a different order than requested";
    // Cases with two faults fix the order of the checks. Reduce-only on spot is refused before the
    // zero quantity is noticed. A stop limit with neither price reports the limit price first.
    // Post-only with fill-or-kill is refused before the missing price of a spot market buy. Margin
    // follows spot in refusing reduce-only.
    const Case cases[] = {
        {spot, with(order_of(OrderType::Market, Side::Buy, "0"), reduce), reduce_refusal},
        {settings(MarketKind::Margin), with(order_of(OrderType::Market, Side::Buy, "1"), reduce), reduce_refusal},
        {spot, order_of(OrderType::Market, Side::Buy, "0"), "invalid order: quantity must be positive"},
        {spot, order_of(OrderType::Market, Side::Buy, "-1"), "invalid order: quantity must be positive"},
        {spot, order_of(OrderType::Limit, Side::Buy, "1"), "invalid order: limit order requires a price"},
        {spot, order_of(OrderType::Limit, Side::Buy, "1", "0"), "invalid order: price must be positive"},
        {spot, order_of(OrderType::StopLimit, Side::Buy, "1"), "invalid order: limit order requires a price"},
        {spot, order_of(OrderType::StopLimit, Side::Buy, "1", "-2", "1"), "invalid order: price must be positive"},
        {spot, order_of(OrderType::StopMarket, Side::Buy, "1"), "invalid order: stop order requires a stop price"},
        {one_way, with(with(order_of(OrderType::Limit, Side::Buy, "1", "5"), post_only), ioc), post_only_refusal},
        {spot, with(with(order_of(OrderType::Market, Side::Buy, "1"), post_only), fok), post_only_refusal},
        // A spot market buy is sized in the quote currency, which needs a price above zero.
        {spot, order_of(OrderType::Market, Side::Buy, "1"),
         "invalid order: Bitget: a spot market buy requires a price; the venue spends quantity x price of the quote "
         "currency"},
        {spot, order_of(OrderType::Market, Side::Buy, "1", "0"),
         "invalid order: Bitget: the price of a spot market buy must be positive"},
        {settings(MarketKind::CoinMFutures), with(order_of(OrderType::Market, Side::Buy, "1"), reduce),
         "exchange error (code unsupported): Bitget: coin-margined (inverse) futures is not routed by this client; the "
         "request would reach                  a different market than the one asked for"},
    };
    for (const Case& c : cases) {
        // No reply is queued, because a refused order must not get as far as the transport.
        ScriptedBitget venue(c.config);
        EXPECT_EQ(failure_of(venue.adapter->place_order(c.request)).to_string(), c.expected);
        // The right message is not enough: it could also be made after sending. The empty list
        // shows that the check came first.
        EXPECT_TRUE(venue.rest->sent.empty());
    }
}

// These replies cannot be read at all, unlike those that can be read but have no order id.
TEST(BitgetPlaceOrder, AnUnreadableReplyFailsAfterTheOrderWasSent) {
    // The id must be a text, so 1001 as a number is refused and not converted. Two ids in one
    // reply fail as a duplicate, since either could be the real one.
    for (const auto& [data, expected] : std::vector<std::pair<std::string, std::string>>{
             {R"("1001")", "invalid type: string \"1001\", expected struct PlaceResult"},
             {"7", "invalid type: integer `7`, expected struct PlaceResult"},
             {R"({"orderId":1001})", "invalid type: integer `1001`, expected a string"},
             {R"({"orderId":"1","orderId":"2"})", "duplicate field `orderId`"}}) {
        ScriptedBitget venue;
        venue.reply_data(data);
        EXPECT_EQ(failure_of(venue.adapter->place_order(order_of(OrderType::Market, Side::Sell, "1"))),
                  model::ExchangeError::deserialization(expected));
        // The request did go out. An error of this kind therefore does not tell the caller that no
        // order was placed, and sending it again could place a second one.
        EXPECT_EQ(venue.rest->sent.size(), 1u);
    }
    // The array form holds the order id, then the client id.
    ScriptedBitget venue;
    // Here both ids are taken from their position, so swapping the two fields of the record would
    // swap them silently.
    venue.reply_data(R"(["77","c"])");
    auto placed = venue.adapter->place_order(order_of(OrderType::Market, Side::Sell, "1"));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->id, "77");
    EXPECT_EQ(placed->client_order_id, std::optional<std::string>("c"));
}

// Both forms send the order id and the symbol; the futures form adds the margin coin and the
// product type.
TEST(BitgetCancelOrder, SendsItsBodyByFormAndTakesTheVenuesConfirmation) {
    ScriptedBitget spot_venue;
    // The reply names "x" while "2222222" was cancelled, and that still counts: the id has to be
    // there but is not compared with the one asked for.
    spot_venue.reply_data(R"({"orderId":"x"})");
    EXPECT_TRUE(spot_venue.adapter->cancel_order(btc_usdt, "2222222"));
    EXPECT_EQ(spot_venue.rest->sent.at(0).url, "https://rest.bitget.test/api/v2/spot/trade/cancel-order");
    EXPECT_EQ(spot_venue.rest->sent.at(0).body, R"({"orderId":"2222222","symbol":"BTCUSDT"})");

    ScriptedBitget futures(one_way);
    // For a cancel a client id alone is enough, even beside an empty order id. A placement is
    // stricter and needs the order id.
    futures.reply_data(R"({"orderId":"","clientOid":"c-1"})");
    // The quote in the id must arrive escaped in the body, so that the id stays one value.
    EXPECT_TRUE(futures.adapter->cancel_order(btc_usdt, "a\"b"));
    EXPECT_EQ(futures.rest->sent.at(0).url, "https://rest.bitget.test/api/v2/mix/order/cancel-order");
    EXPECT_EQ(futures.rest->sent.at(0).body,
              R"({"marginCoin":"USDT","orderId":"a\"b","productType":"USDT-FUTURES","symbol":"BTCUSDT"})");

    ScriptedBitget refused;
    // The venue's code 43001 becomes a not-found error carrying the venue's message, so callers
    // can tell an order that does not exist from other refusals.
    refused.rest->reply(400, R"({"code":"43001","msg":"The order does not exist"})");
    EXPECT_EQ(refused.adapter->cancel_order(btc_usdt, "1"),
              std::unexpected(model::ExchangeError::not_found("The order does not exist")));

    // Data that names no order confirms nothing.
    const std::pair<std::string_view, std::string> unconfirmed[] = {
        {"null", "invalid type: null, expected struct PlaceResult"},
        {"7", "invalid type: integer `7`, expected struct PlaceResult"},
        {"{}", "no cancelled order in the reply (data: {})"},
        {R"({"orderId":"","clientOid":""})", R"(no cancelled order in the reply (data: {"orderId":"","clientOid":""}))"},
    };
    for (const auto& [data, text] : unconfirmed) {
        ScriptedBitget venue;
        venue.reply_data(data);
        EXPECT_EQ(venue.adapter->cancel_order(btc_usdt, "1"), std::unexpected(model::ExchangeError::deserialization(text)))
            << data;
    }
}

// A reply of status 200 that is no confirmation of the venue's fails every operation, on either
// line, with an error that quotes it short.
TEST(BitgetTrading, OnlyTheVenuesConfirmationIsASuccess) {
    // Far longer than any error may be, so that the length check at the end of the test means
    // something.
    const std::string page = "<html><body>" + std::string(100'000, 'x') + "</body></html>";
    // From the outside in: no JSON, no envelope, an envelope without data, and then the right code
    // with data that names no order. The success code by itself must not be enough.
    const std::string bodies[] = {page, "{}", "null", R"({"code":"00000"})", R"({"code":"00000","data":{}})",
                                  R"({"code":"00000","data":[]})", R"({"code":"00000","data":[{}]})"};
    // The operations return different result types. Reducing each to a bool lets them share one
    // array and one loop.
    const std::function<bool(BitgetAdapter&)> operations[] = {
        [](BitgetAdapter& a) { return a.place_order(order_of(OrderType::Limit, Side::Sell, "1", "2")).has_value(); },
        [](BitgetAdapter& a) { return a.place_order(order_of(OrderType::StopMarket, Side::Sell, "1", {}, "2")).has_value(); },
        [](BitgetAdapter& a) { return a.cancel_order(btc_usdt, "1").has_value(); },
        [](BitgetAdapter& a) { return a.query_order(btc_usdt, "1").has_value(); },
    };
    // Two configurations, seven bodies and four operations give 56 combinations, and each must
    // fail.
    for (const AdapterConfig& config : {spot, one_way}) {
        for (const std::string& body : bodies) {
            for (size_t i = 0; i < std::size(operations); ++i) {
                // Each combination needs its own venue, as one scripted reply serves one request.
                ScriptedBitget venue(config);
                venue.rest->reply(200, body);
                // The index names the operation in a failure, and the body is cut to 40 characters
                // to keep the page out of the test log.
                EXPECT_FALSE(operations[i](*venue.adapter)) << i << " " << body.substr(0, 40);
            }
        }
    }
    ScriptedBitget venue;
    venue.rest->reply(200, page);
    const std::string error = failure_of(venue.adapter->cancel_order(btc_usdt, "1")).to_string();
    // The page has more than 100,000 characters, yet the whole error must fit in 1024 bytes. Its
    // beginning must survive the cut, so a reader can still see that a web page came back.
    EXPECT_LE(error.size(), 1024u);
    EXPECT_NE(error.find("<html><body>xxx"), std::string::npos) << error;
}

// The order that spot_order_data must be read as when the row's own symbol is used. It has to be
// kept in step with that text. The filled quantity and the average price stay at their defaults
// because nothing has been filled.
model::Order spot_order() {
    model::Order o;
    o.id = "2222222";
    o.client_order_id = "c-77";
    o.symbol = btc_usdt;
    o.side = Side::Buy;
    o.order_type = OrderType::Limit;
    o.status = model::OrderStatus::New;
    o.quantity = dec("1");
    o.price = dec("34829.12");
    return o;
}

// Spot answers a query with a list and futures with a single record, and each adapter must read
// the shape of its own line.
TEST(BitgetQueryOrder, ReadsTheSpotListOrTheFuturesRowForTheCallersMarket) {
    ScriptedBitget spot_venue;
    // Takes the brackets off the shared list and adds a second row for order 9. A list with more
    // rows than expected must still give the order asked for.
    spot_venue.reply_data(std::string("[") + std::string(spot_order_data.substr(1, spot_order_data.size() - 2)) +
                          R"(,{"orderId":"9","side":"sell","orderType":"market","status":"filled","size":"1"}])");
    // Not the market in the row, which is BTCUSDT. The result has to carry the caller's symbol, so
    // the caller can match it with the request.
    const model::Symbol asked{"XRP", "EUR"};
    model::Order expected = spot_order();
    expected.symbol = asked;
    EXPECT_EQ(spot_venue.adapter->query_order(asked, "2222222"), expected);
    // The spot query names the order alone.
    EXPECT_EQ(spot_venue.rest->sent.at(0).url, "https://rest.bitget.test/api/v2/spot/trade/orderInfo?orderId=2222222");

    ScriptedBitget empty;
    // An empty list is a readable answer, so it becomes a not-found error with the asked id and
    // not a deserialization error.
    empty.reply_data("[]");
    EXPECT_EQ(empty.adapter->query_order(btc_usdt, "5"), std::unexpected(model::ExchangeError::not_found("order 5")));

    ScriptedBitget futures(one_way);
    futures.reply_data(mix_order_data);
    // No client id is set, so the comparison also demands that the result has none.
    model::Order filled;
    filled.id = "1";
    filled.symbol = btc_usdt;
    filled.side = Side::Buy;
    filled.order_type = OrderType::Limit;
    filled.status = model::OrderStatus::Filled;
    filled.quantity = dec("0.001");
    filled.filled_quantity = dec("0.001");
    filled.price = dec("26500");
    filled.average_price = dec("26500");
    EXPECT_EQ(futures.adapter->query_order(btc_usdt, "1"), filled);
    EXPECT_EQ(futures.rest->sent.at(0).url,
              "https://rest.bitget.test/api/v2/mix/order/detail?symbol=BTCUSDT&productType=USDT-FUTURES&orderId=1");
    ScriptedBitget listed(one_way);
    // The list is taken as the array form of one record. Its first place, the symbol, may be
    // missing, but the second, the order id, may not. The failure is therefore reported at length
    // 1, though the list is empty.
    listed.reply_data("[]");
    EXPECT_EQ(failure_of(listed.adapter->query_order(btc_usdt, "1")),
              model::ExchangeError::deserialization("invalid length 1, expected struct RawOrder with 11 elements"));
}

// Before: the order id and the market went into the query as they were, so an id holding "&" or
// "#" added or cut parameters of a validly signed request. Now both are percent-encoded, and the
// encoded query is what is signed.
TEST(BitgetQueryOrder, CallerTextsStayOneQueryValueAndTheEncodedQueryIsSigned) {
    // The id holds the characters that end a query value, & and #, along with an equals sign. Left
    // as they are, they would add a symbol parameter and cut off the rest.
    ScriptedBitget spot_venue;
    // The outcome of the query does not matter here, only the request that was sent, so an empty
    // list will do.
    spot_venue.reply_data("[]");
    (void)spot_venue.adapter->query_order(btc_usdt, "1&symbol=ETHUSDT#x");
    // The encoded forms are %26 for &, %3D for = and %23 for #. The URL therefore still has a
    // single parameter, and the signature below must cover this encoded text, not the raw id.
    EXPECT_EQ(spot_venue.rest->sent.at(0).url,
              "https://rest.bitget.test/api/v2/spot/trade/orderInfo?orderId=1%26symbol%3DETHUSDT%23x");
    // printf '%s' '1709622489012GET/api/v2/spot/trade/orderInfo?orderId=1%26symbol%3DETHUSDT%23x' |
    //   openssl dgst -sha256 -hmac b1f0c3d5e7a9b2c4d6e8f0a1b3c5d7e9f1a3b5c7d9e1f3a5b7c9d1e3f5a7b9c1 -binary | openssl base64
    EXPECT_EQ(spot_venue.rest->sent.at(0).headers.at(1),
              (std::pair<std::string, std::string>{"ACCESS-SIGN", "yYDu4kkIjktG18rINX/zmXjP/6bN3bYD2VOdqoVXHOk="}));

    // Two replies, for the detail query and then for the open orders, so the requests are found at
    // positions 0 and 1.
    ScriptedBitget futures(one_way);
    futures.reply_data(mix_order_data).reply_data("{}");
    (void)futures.adapter->query_order(model::Symbol{"B&C", "D"}, "9/1");
    // Base and quote are joined first, "B&C" with "D", and the joined text is encoded as one
    // value: B%26CD. The slash in the id becomes %2F.
    EXPECT_EQ(futures.rest->sent.at(0).url,
              "https://rest.bitget.test/api/v2/mix/order/detail?symbol=B%26CD&productType=USDT-FUTURES&orderId=9%2F1");
    (void)futures.adapter->open_orders(model::Symbol{"A", "B#"});
    // The optional symbol of the open orders goes through the same encoding, with # as %23.
    EXPECT_EQ(futures.rest->sent.at(1).url,
              "https://rest.bitget.test/api/v2/mix/order/orders-pending?productType=USDT-FUTURES&symbol=AB%23");
}

TEST(BitgetOpenOrders, TheCallersMarketOrEachRowsOwn) {
    ScriptedBitget spot_venue;
    // The same row is sent twice, so the two results can differ only through the market passed in.
    spot_venue.reply_data(spot_order_data).reply_data(spot_order_data);
    // Without a market the symbol is split from the row's own text, and the URL has no symbol
    // parameter.
    EXPECT_EQ(spot_venue.adapter->open_orders(std::nullopt), std::vector<model::Order>{spot_order()});
    EXPECT_EQ(spot_venue.rest->sent.at(0).url, "https://rest.bitget.test/api/v2/spot/trade/unfilled-orders");
    // Deliberately different from the row's BTCUSDT. The caller's market must win in the result
    // and appear joined, as ETHBTC, in the URL.
    const model::Symbol asked{"ETH", "BTC"};
    model::Order with_asked = spot_order();
    with_asked.symbol = asked;
    EXPECT_EQ(spot_venue.adapter->open_orders(asked), std::vector<model::Order>{with_asked});
    EXPECT_EQ(spot_venue.rest->sent.at(1).url, "https://rest.bitget.test/api/v2/spot/trade/unfilled-orders?symbol=ETHBTC");

    ScriptedBitget futures(one_way);
    // The replies are a filled-in list, an object without the list and an object whose list is
    // null, used in that order by the three calls below.
    futures.reply_data(mix_pending_data).reply_data("{}").reply_data(R"({"entrustedList":null})");
    auto pending = futures.adapter->open_orders(std::nullopt);
    ASSERT_TRUE(pending) << failure_of(pending).to_string();
    ASSERT_EQ(pending->size(), 1u);
    // No market was given, so this was split from the symbol in the row.
    EXPECT_EQ(pending->at(0).symbol, (model::Symbol{"ETH", "USDT"}));
    EXPECT_EQ(pending->at(0).average_price, std::nullopt);
    EXPECT_EQ(futures.rest->sent.at(0).url, "https://rest.bitget.test/api/v2/mix/order/orders-pending?productType=USDT-FUTURES");
    // A missing entrustedList means no open orders and gives an empty result. A list that is null,
    // as in the next call, is an error, so the two must not be merged.
    EXPECT_EQ(futures.adapter->open_orders(btc_usdt), std::vector<model::Order>{});
    EXPECT_EQ(failure_of(futures.adapter->open_orders(std::nullopt)),
              model::ExchangeError::deserialization("invalid type: null, expected a sequence"));
}

TEST(BitgetOpenOrders, RowsAreReadOnTheLineTheAdapterServes) {
    // Spot: a market buy's "size" is the quote it spends; an unfilled limit row's price may be
    // given as "priceAvg" alone.
    ScriptedBitget spot_venue;
    // The first row spends 50 USDT and has bought 0.001 BTC so far. The second is a limit sell
    // with no price member and nothing filled.
    spot_venue.reply_data(
        R"([{"symbol":"BTCUSDT","orderId":"1","side":"buy","orderType":"market","status":"partially_filled","size":"50",)"
        R"("baseVolume":"0.001","priceAvg":"26000"},)"
        R"({"symbol":"BTCUSDT","orderId":"2","side":"sell","orderType":"limit","status":"live","size":"0.3",)"
        R"("baseVolume":"0","priceAvg":"27000"}])");
    auto spot_rows = spot_venue.adapter->open_orders(btc_usdt);
    ASSERT_TRUE(spot_rows) << failure_of(spot_rows).to_string();
    // The rows are picked by position below, so a wrong count must end the test here.
    ASSERT_EQ(spot_rows->size(), 2u);
    // The base amount bought, 0.001, stands in for the size of 50. Reading this row by the futures
    // rule would report a quantity of 50 BTC.
    EXPECT_EQ(spot_rows->at(0).quantity, dec("0.001"));
    EXPECT_EQ(spot_rows->at(0).filled_quantity, dec("0.001"));
    // The 27000 given as priceAvg moves to the price because baseVolume is zero, and the average
    // is left empty.
    EXPECT_EQ(spot_rows->at(1).price, dec("27000"));
    EXPECT_EQ(spot_rows->at(1).average_price, std::nullopt);
    // Futures in hedge mode: "buy" with "close" closes a long, a sell.
    ScriptedBitget hedged(hedge);
    // The price is above zero here, so the rule that borrows the average does not apply; this row
    // tests the side alone.
    hedged.reply_data(
        R"({"entrustedList":[{"symbol":"BTCUSDT","size":"2","orderId":"3","side":"buy","tradeSide":"close",)"
        R"("posSide":"long","orderType":"limit","price":"27000","status":"live"}]})");
    auto futures_rows = hedged.adapter->open_orders(btc_usdt);
    ASSERT_TRUE(futures_rows) << failure_of(futures_rows).to_string();
    ASSERT_EQ(futures_rows->size(), 1u);
    // The same turn that place_order makes in the other direction: a hedge close of a long is
    // asked for as a sell and sent as "buy", so reading it back must give the sell again.
    EXPECT_EQ(futures_rows->at(0).side, Side::Sell);
    EXPECT_EQ(futures_rows->at(0).quantity, dec("2"));
}

// Reading and converting are two passes over the list, not one pass that does both for each row.
// This decides which error a caller sees when several rows are bad.
TEST(BitgetOpenOrders, EveryRowIsReadBeforeAnyIsConverted) {
    const std::string good = R"({"orderId":"1","side":"buy","orderType":"limit","status":"new","size":"1"})";
    const std::string bad_side = R"({"orderId":"2","side":"x","orderType":"limit","status":"new","size":"1"})";
    // Lacks the order id, so it fails in the reader, while the row with side "x" is readable and
    // fails in the conversion.
    const std::string unreadable = R"({"side":"buy"})";
    ScriptedBitget venue;
    venue.reply_data("[" + good + "," + bad_side + "," + unreadable + "]").reply_data("[" + good + "," + bad_side + "," + good + "]");
    // The second row has a bad side and the third cannot be read. The error is that of the third,
    // so no row was converted before all had been read.
    EXPECT_EQ(failure_of(venue.adapter->open_orders(std::nullopt)), model::ExchangeError::deserialization("missing field `orderId`"));
    // With all three rows readable the conversion is reached, and the bad side of the second row
    // fails the whole list, although the rows around it are good.
    EXPECT_EQ(failure_of(venue.adapter->open_orders(std::nullopt)), model::ExchangeError::deserialization(R"(unknown side "x")"));
}

}  // namespace bitget_orders_test
}  // namespace tarvex::exchanges::bitget
