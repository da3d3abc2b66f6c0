// A unified account's orders on the v3 paths: the exact bodies of ordinary and trigger strategy
// orders in every form, the local refusals, the placement replies (a null order id included);
// cancelling and querying an order by its id alone across the ordinary and the strategy orders;
// every page of the open orders; the assets.
#include <map>

#include "bitget/unified.hpp"
#include "tarvex/exchanges/stream_fields.hpp"

namespace tarvex::exchanges::bitget {
namespace bitget_unified_orders_test {

using model::ExchangeError;
using model::MarketKind;
using model::Order;
using model::OrderStatus;
using model::OrderType;
using model::Side;
using namespace testing;


// The three accounts the tests below place, query and cancel with. Each test hands one to
// unified_account, which plays the venue's refusal and clears the sent requests, so sent.at(0) is
// the first v3 request of the test itself and scripted replies are used up in the order they were
// queued. In one-way mode a reduce-only order carries reduceOnly "yes" and no posSide; in hedge
// mode it carries posSide and no reduceOnly.
const AdapterConfig spot = settings(MarketKind::Spot);
const AdapterConfig one_way = settings(MarketKind::UsdMFutures);
const AdapterConfig hedge = settings(MarketKind::UsdMFutures, PositionMode::Hedge);

// The id the adapter makes for its first order without one: its prefix and the clock at its
// construction.
constexpr std::string_view made_id = "tvex-1709622489012";

// One order and the exact request it must become. The views point at string literals, which
// outlive the vector the cases are returned in; a body built at run time would have to be held as
// a std::string here.
struct BodyCase {
    std::string_view name;
    AdapterConfig config;
    OrderRequest request;
    std::string_view path;
    std::string_view body;
};

// Bodies are compared as text, so the members must stand in alphabetical order and amounts must
// have lost their trailing zeros: "0.50" is sent as "0.5" and "1.500" as "1.5". A case that gives
// no client id expects made_id in its body.
std::vector<BodyCase> body_cases() {
    // The order type picks the path: limit and market orders go here.
    constexpr std::string_view plain = "/api/v3/trade/place-order";
    // Stop orders go here, with other members: triggerOrderType in place of orderType, no
    // timeInForce, and triggerOrderPrice only for a stop limit. The trigger watches the mark price
    // on futures and the market price on spot.
    constexpr std::string_view strategy = "/api/v3/trade/place-strategy-order";
    // Only the spot market buy has its quantity changed: 0.0735 x 68.02 = 4.99947 of the quote
    // coin, while the futures market buy keeps 0.01 and leaves its price of 9 out. In hedge mode
    // posSide names the position touched, not the direction of the order: a plain buy is long and
    // a plain sell short, but a reducing sell is long, since it closes a long, and a reducing buy
    // is short.
    return {
        {"limit with the host's id", spot, with(order_of(OrderType::Limit, Side::Buy, "0.50", "30000"), client("c-1:x_Y")),
         plain,
         R"({"category":"SPOT","clientOid":"c-1:x_Y","orderType":"limit","price":"30000","qty":"0.5","side":"buy","symbol":"BTCUSDT","timeInForce":"gtc"})"},
        {"market sell sends no price", spot, with(order_of(OrderType::Market, Side::Sell, "1.500", "0"), ioc), plain,
         R"({"category":"SPOT","clientOid":"tvex-1709622489012","orderType":"market","qty":"1.5","side":"sell","symbol":"BTCUSDT","timeInForce":"ioc"})"},
        {"spot market buy in the quote coin", spot, order_of(OrderType::Market, Side::Buy, "0.0735", "68.02"), plain,
         R"({"category":"SPOT","clientOid":"tvex-1709622489012","orderType":"market","qty":"4.99947","side":"buy","symbol":"BTCUSDT","timeInForce":"gtc"})"},
        {"post-only", spot, with(order_of(OrderType::Limit, Side::Sell, "1", "2"), post_only), plain,
         R"({"category":"SPOT","clientOid":"tvex-1709622489012","orderType":"limit","price":"2","qty":"1","side":"sell","symbol":"BTCUSDT","timeInForce":"post_only"})"},
        {"fok", one_way, with(order_of(OrderType::Limit, Side::Buy, "1", "2"), fok), plain,
         R"({"category":"USDT-FUTURES","clientOid":"tvex-1709622489012","orderType":"limit","price":"2","qty":"1","side":"buy","symbol":"BTCUSDT","timeInForce":"fok"})"},
        {"futures market buy in the base coin", one_way, order_of(OrderType::Market, Side::Buy, "0.01", "9"), plain,
         R"({"category":"USDT-FUTURES","clientOid":"tvex-1709622489012","orderType":"market","qty":"0.01","side":"buy","symbol":"BTCUSDT","timeInForce":"gtc"})"},
        {"one-way close", one_way, with(order_of(OrderType::Limit, Side::Sell, "1", "2"), reduce), plain,
         R"({"category":"USDT-FUTURES","clientOid":"tvex-1709622489012","orderType":"limit","price":"2","qty":"1","reduceOnly":"yes","side":"sell","symbol":"BTCUSDT","timeInForce":"gtc"})"},
        {"hedge open long", hedge, order_of(OrderType::Limit, Side::Buy, "1", "2"), plain,
         R"({"category":"USDT-FUTURES","clientOid":"tvex-1709622489012","orderType":"limit","posSide":"long","price":"2","qty":"1","side":"buy","symbol":"BTCUSDT","timeInForce":"gtc"})"},
        {"hedge open short", hedge, order_of(OrderType::Market, Side::Sell, "1"), plain,
         R"({"category":"USDT-FUTURES","clientOid":"tvex-1709622489012","orderType":"market","posSide":"short","qty":"1","side":"sell","symbol":"BTCUSDT","timeInForce":"gtc"})"},
        {"hedge close long", hedge, with(order_of(OrderType::Market, Side::Sell, "1"), reduce), plain,
         R"({"category":"USDT-FUTURES","clientOid":"tvex-1709622489012","orderType":"market","posSide":"long","qty":"1","side":"sell","symbol":"BTCUSDT","timeInForce":"gtc"})"},
        {"hedge close short", hedge, with(order_of(OrderType::Market, Side::Buy, "1"), reduce), plain,
         R"({"category":"USDT-FUTURES","clientOid":"tvex-1709622489012","orderType":"market","posSide":"short","qty":"1","side":"buy","symbol":"BTCUSDT","timeInForce":"gtc"})"},
        {"hedge stop market closing a long, its price not sent", hedge,
         with(order_of(OrderType::StopMarket, Side::Sell, "0.01", "5", "100000"), reduce), strategy,
         R"({"category":"USDT-FUTURES","clientOid":"tvex-1709622489012","posSide":"long","qty":"0.01","side":"sell","symbol":"BTCUSDT","triggerBy":"mark","triggerOrderType":"market","triggerPrice":"100000","type":"trigger"})"},
        {"one-way stop limit close, no time in force", one_way,
         with(with(order_of(OrderType::StopLimit, Side::Sell, "0.01", "100500", "100000"), reduce), post_only), strategy,
         R"({"category":"USDT-FUTURES","clientOid":"tvex-1709622489012","qty":"0.01","reduceOnly":"yes","side":"sell","symbol":"BTCUSDT","triggerBy":"mark","triggerOrderPrice":"100500","triggerOrderType":"limit","triggerPrice":"100000","type":"trigger"})"},
        {"spot stop buy in the base coin", spot, order_of(OrderType::StopLimit, Side::Buy, "0.5", "30100", "30000"), strategy,
         R"({"category":"SPOT","clientOid":"tvex-1709622489012","qty":"0.5","side":"buy","symbol":"BTCUSDT","triggerBy":"market","triggerOrderPrice":"30100","triggerOrderType":"limit","triggerPrice":"30000","type":"trigger"})"},
    };
}

// Places each case on an adapter of its own and compares path, method and body with the request
// sent.
TEST(BitgetUnifiedPlaceOrder, EveryFormSendsTheVenuesBody) {
    for (const BodyCase& c : body_cases()) {
        SCOPED_TRACE(c.name);
        // A fresh adapter for each case keeps the made id at made_id, which holds only for the
        // first order an adapter names.
        ScriptedBitget venue = unified_account(c.config);
        venue.rest->reply(200, std::string(v3_place_reply));
        auto placed = venue.adapter->place_order(c.request);
        ASSERT_TRUE(placed) << placed.error().to_string();
        // Checked with ASSERT because the lines after it index sent[0], which must exist.
        ASSERT_EQ(venue.rest->sent.size(), 1u);
        EXPECT_EQ(target_of(venue.rest->sent[0]), c.path);
        EXPECT_EQ(venue.rest->sent[0].method, net::HttpMethod::Post);
        EXPECT_EQ(venue.rest->sent[0].body, c.body);
    }
}

// The venue's own example request holds the members the adapter sends for its order.
TEST(BitgetUnifiedPlaceOrder, TheVenuesExampleIsTheBodySent) {
    // Hedge mode is needed for the adapter to add posSide, which a one-way order goes without.
    ScriptedBitget venue = unified_account(hedge);
    venue.rest->reply(200, std::string(v3_place_reply));
    ASSERT_TRUE(venue.adapter->place_order(with(order_of(OrderType::Limit, Side::Buy, "0.1", "50000"), client("testBTC0123"))));
    // Reads a JSON object into a sorted map of key to text, so that the example's spacing and
    // member order do not count, only which members there are and their values. A member missing
    // on one side fails the comparison as a differing value does.
    const auto members = [](std::string_view text) {
        std::map<std::string, std::string> out;
        const auto body = parse_stream_message(text);
        for (const auto& [key, value] : body->as_object()) out[key] = value.as_text();
        return out;
    };
    EXPECT_EQ(members(*venue.rest->sent.at(0).body), members(v3_place_request));
}

// Each order is refused before anything is sent, so no reply is scripted in the loop and the list
// of requests must stay empty. The messages are compared whole.
TEST(BitgetUnifiedPlaceOrder, RefusalsOfWhatTheV3PathCannotTakeSendNothing) {
    // One message serves every bad id, whatever is wrong with it: empty, too long or holding a
    // character outside the set.
    const std::string id_refusal =
        "invalid order: Bitget: the client order id of a unified account's order must be 1 to 32 of A-Z, a-z, 0-9 and _-:";
    // Builds the message for a feature the v3 path has no member for. The run of spaces before
    // "sending" is part of the expected text; closing it up would fail the comparison.
    const auto unsupported = [](std::string_view feature, std::string_view reason) {
        return "exchange error (code unsupported): Bitget: " + std::string(feature) +
               " cannot be expressed on this order path (" + std::string(reason) +
               ");                  sending the order without it would place a different order than requested";
    };
    // A valid order that the id, self-trade and margin cases start from, so the refusal comes from
    // the one thing each of them changes.
    const OrderRequest limit = order_of(OrderType::Limit, Side::Buy, "1", "2");
    struct Case {
        AdapterConfig config;
        OrderRequest request;
        std::string expected;
    };
    // An empty client id is refused, not replaced by a made one, and 33 letters are one more than
    // the limit of 32. The accented id belongs to a stop order, which shows that the strategy path
    // applies the same id rule. Post-only and IOC clash because both would be written to
    // timeInForce. The last two cases leave out a price the order cannot do without: the spot
    // market buy its price, needed to work out the quote amount, and the stop limit its trigger.
    const Case cases[] = {
        {spot, with(limit, client("")), id_refusal},
        {spot, with(limit, client(std::string(33, 'a'))), id_refusal},
        {spot, with(limit, client("a b")), id_refusal},
        {spot, with(limit, client("a.b")), id_refusal},
        {spot, with(limit, client("a/b")), id_refusal},
        {spot, with(limit, client("a\"b")), id_refusal},
        {one_way, with(order_of(OrderType::StopMarket, Side::Sell, "1", {}, "2"), client("caf\xc3\xa9")), id_refusal},
        {spot, with(limit, [](OrderRequest& r) { r.self_trade_prevention = SelfTradePrevention::CancelMaker; }),
         unsupported("self-trade prevention", "the unified account's place-order takes no self-trade mode")},
        {settings(MarketKind::UsdMFutures, PositionMode::OneWay, true), limit,
         unsupported("isolated margin", "the unified account's place-order takes no margin mode")},
        {one_way, with(with(limit, post_only), ioc),
         unsupported("post_only together with a non-GTC time-in-force",
                     "`post_only` is one of the values Bitget's `timeInForce` field takes")},
        {spot, with(limit, reduce),
         "exchange error (code unsupported): Bitget: reduce_only on a spot order cannot be expressed on this order path "
         "(spot holds balances, not positions, and has none to reduce);                  sending the order without it "
         "would place a different order than requested"},
        {spot, order_of(OrderType::Market, Side::Buy, "1"),
         "invalid order: Bitget: a spot market buy requires a price; the venue spends quantity x price of the quote "
         "currency"},
        {spot, order_of(OrderType::StopLimit, Side::Buy, "1", "2"), "invalid order: stop order requires a stop price"},
    };
    for (const Case& c : cases) {
        // The configuration is part of the case, since isolated margin is refused for the
        // account's setting and not for anything in the order.
        ScriptedBitget venue = unified_account(c.config);
        EXPECT_EQ(failure_of(venue.adapter->place_order(c.request)).to_string(), c.expected);
        EXPECT_TRUE(venue.rest->sent.empty());
    }
    // The longest id the venue takes, of every kind of character both its patterns allow.
    ScriptedBitget venue = unified_account();
    venue.rest->reply(200, std::string(v3_place_reply));
    // The nine leading characters and 23 more make exactly 32, so the upper bound itself is
    // accepted.
    EXPECT_TRUE(venue.adapter->place_order(with(limit, client("AZaz09_-:" + std::string(23, 'x')))));
}

// Follows the ids of a placed order from the reply into the returned order, and from there into a
// later query.
TEST(BitgetUnifiedPlaceOrder, TheOrderIsNamedByTheVenuesIdsOrByItsClientId) {
    // Both ids are those of the reply: the order placed below gives no client id, yet the result
    // carries testBTC0123 and not made_id. Side, type, quantity and price match the request, and a
    // newly placed order has nothing filled and no average price.
    const Order example{"1234567890", "testBTC0123", btc_usdt, Side::Buy, OrderType::Limit, OrderStatus::New,
                        dec("0.1"), dec("0"), dec("50000"), std::nullopt};
    ScriptedBitget venue = unified_account(hedge);
    venue.rest->reply(200, std::string(v3_place_reply));
    EXPECT_EQ(venue.adapter->place_order(order_of(OrderType::Limit, Side::Buy, "0.1", "50000")), example);

    // A reduce-only order that replaced an earlier one: no order id, and the client id the adapter
    // sent names it, for queries too.
    ScriptedBitget replaced = unified_account(one_way);
    // The first reply names nothing, so the order falls back on the client id that was sent; the
    // second returns only the client id. Null members are accepted as long as the data itself is
    // an object, unlike the null data further down.
    replaced.reply_data(R"({"clientOid":null,"orderId":null})").reply_data(R"({"clientOid":"c-2","orderId":null})");
    const OrderRequest close = with(order_of(OrderType::Limit, Side::Sell, "1", "2"), reduce);
    auto made = replaced.adapter->place_order(close);
    ASSERT_TRUE(made) << made.error().to_string();
    // With no order id to give, the client id stands in as the order's id, so the caller still has
    // something to query by.
    EXPECT_EQ(made->id, made_id);
    EXPECT_EQ(made->client_order_id, std::optional<std::string>(made_id));
    auto given = replaced.adapter->place_order(with(close, client("c-2")));
    ASSERT_TRUE(given);
    EXPECT_EQ(given->id, "c-2");
    replaced.rest->reply(200, std::string(v3_order_info_reply));
    auto found = replaced.adapter->query_order(btc_usdt, "c-2");
    ASSERT_TRUE(found) << found.error().to_string();
    // Index 2 is the query, after the two placements. It goes by clientOid at once, whereas an id
    // its adapter did not place is first asked as an orderId in the query test below.
    EXPECT_EQ(target_of(replaced.rest->sent.at(2)), "/api/v3/trade/order-info?clientOid=c-2");

    // Data that is no record of the order's ids fails, after the one placement.
    for (const auto& [data, expected] : std::vector<std::pair<std::string, std::string>>{
             {"7", "invalid type: integer `7`, expected struct UnifiedOrderIds"},
             {"null", "invalid type: null, expected struct UnifiedOrderIds"},
             {R"({"orderId":1})", "invalid type: integer `1`, expected a string"}}) {
        ScriptedBitget unreadable = unified_account();
        unreadable.reply_data(data);
        // The text names what was found and what was expected, so a number, a null and a member of
        // the wrong type can be told apart.
        EXPECT_EQ(failure_of(unreadable.adapter->place_order(order_of(OrderType::Limit, Side::Buy, "1", "2"))),
                  ExchangeError::deserialization(expected));
        // An unreadable reply does not mean the order was not placed, so sending it again could
        // open a second one. The count proves the failure goes to the caller with no further
        // request.
        EXPECT_EQ(unreadable.rest->sent.size(), 1u);
    }
}

// The order-info example: a spot market buy, sized by its quote amount, whose base bought is its
// quantity.
const Order info_example{"111111111111111111", "111111111111111111", btc_usdt, Side::Buy, OrderType::Market,
                         OrderStatus::Filled, dec("0.0372"), dec("0.0372"), std::nullopt, dec("2684.23")};
// The unfilled strategy example, a stop limit sell.
const Order strategy_example{"111111111111111111", "111111111111111111", btc_usdt, Side::Sell, OrderType::StopLimit,
                             OrderStatus::New, dec("0.01"), dec("0"), dec("100500"), std::nullopt};
// The venue's answer for an id it does not hold, sent with HTTP 400. The lookups take it as a
// reason to try the next place, and its message becomes the text of not_found when every place has
// been tried.
const std::string not_held = R"({"code":"25204","msg":"Order does not exist","requestTime":1,"data":null})";

// Traces the order in which a bare id is looked up. The caller does not say what kind of id it is,
// so the adapter finds out by asking.
TEST(BitgetUnifiedQueryOrder, AnIdIsAskedAsAnOrderIdThenAClientIdThenOfTheStrategyLists) {
    ScriptedBitget venue = unified_account();
    venue.rest->reply(200, std::string(v3_order_info_reply));
    EXPECT_EQ(venue.adapter->query_order(btc_usdt, "111111111111111111"), info_example);
    EXPECT_EQ(target_of(venue.rest->sent.at(0)), "/api/v3/trade/order-info?orderId=111111111111111111");

    ScriptedBitget futures = unified_account(hedge);
    // Two forms of "not here" are played: a refusal with code 25204 and a successful reply whose
    // data is null. Both must lead on to the next lookup.
    futures.rest->reply(400, not_held).reply(200, envelope("null")).reply(200, std::string(v3_unfilled_strategy_reply));
    EXPECT_EQ(futures.adapter->query_order(btc_usdt, "111111111111111111"), strategy_example);
    const std::vector<std::string> asked = {"/api/v3/trade/order-info?orderId=111111111111111111",
                                            "/api/v3/trade/order-info?clientOid=111111111111111111",
                                            "/api/v3/trade/unfilled-strategy-orders?category=USDT-FUTURES&type=trigger"};
    // The strategy request carries no id, so the order is picked out of the returned list.
    for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(target_of(futures.rest->sent.at(i)), asked[i]);
    // A strategy order met is asked of the strategy lists first.
    futures.rest->reply(200, std::string(v3_unfilled_strategy_reply));
    // Only one reply is scripted for this second query, so it must be answered by the strategy
    // list alone: three requests before and one now make four.
    EXPECT_EQ(futures.adapter->query_order(btc_usdt, "111111111111111111"), strategy_example);
    EXPECT_EQ(futures.rest->sent.size(), 4u);
}

// Covers the far end of the lookup: the strategy history, then an id found nowhere, then an error
// that stops the search.
TEST(BitgetUnifiedQueryOrder, ADoneStrategyOrderIsFoundInTheHistoryAndAnUnknownIdGetsTheVenuesAnswer) {
    ScriptedBitget venue = unified_account(one_way);
    // The empty list answers for the unfilled strategy orders; only after it is the history asked.
    venue.rest->reply(400, not_held).reply(400, not_held).reply(200, envelope("[]"));
    // This row matches by its clientOid, while the returned order takes its id from orderId.
    venue.reply_data(R"([{"orderId":"5","clientOid":"c-5","symbol":"BTCUSDT","qty":"1","side":"buy","status":"success",)"
                     R"("triggerOrderType":"market","triggerPrice":"9","triggerOrderPrice":""}])");
    auto done = venue.adapter->query_order(btc_usdt, "c-5");
    ASSERT_TRUE(done) << done.error().to_string();
    // The status "success" reads as Filled, yet the filled quantity stays 0 because the row
    // reports none. A triggerOrderType of market makes it a StopMarket, and the empty trigger
    // order price becomes no price instead of an error.
    EXPECT_EQ(*done, (Order{"5", "c-5", btc_usdt, Side::Buy, OrderType::StopMarket, OrderStatus::Filled, dec("1"), dec("0"),
                            std::nullopt, std::nullopt}));
    EXPECT_EQ(target_of(venue.rest->sent.at(3)), "/api/v3/trade/history-strategy-orders?category=USDT-FUTURES&type=trigger");

    ScriptedBitget unknown = unified_account();
    // Two refusals for the two kinds of id, then an empty unfilled list and an empty history: four
    // requests, and none beyond them.
    unknown.rest->reply(400, not_held).reply(400, not_held).reply(200, envelope("[]")).reply(200, envelope("[]"));
    EXPECT_EQ(unknown.adapter->query_order(btc_usdt, "9"), std::unexpected(ExchangeError::not_found("Order does not exist")));
    EXPECT_EQ(unknown.rest->sent.size(), 4u);

    // Any other answer is the query's.
    ScriptedBitget refused = unified_account();
    // This refusal also comes with HTTP 400, so it is the code in the body, not the status, that
    // decides whether the search goes on. Going on would hide a signature error behind not_found.
    refused.rest->reply(400, R"({"code":"40009","msg":"sign signature error","data":null})");
    EXPECT_EQ(refused.adapter->query_order(btc_usdt, "9"),
              std::unexpected(ExchangeError::authentication_failed("sign signature error")));
    EXPECT_EQ(refused.rest->sent.size(), 1u);
}

// Cancelling searches as a query does, but through the cancel paths: by orderId, by clientOid,
// then among the strategy orders.
TEST(BitgetUnifiedCancelOrder, AnIdIsCancelledWhereTheVenueHoldsIt) {
    ScriptedBitget venue = unified_account();
    venue.rest->reply(200, std::string(v3_cancel_reply));
    EXPECT_TRUE(venue.adapter->cancel_order(btc_usdt, "111111111111111111"));
    EXPECT_EQ(target_of(venue.rest->sent.at(0)), "/api/v3/trade/cancel-order");
    EXPECT_EQ(venue.rest->sent.at(0).body, R"({"orderId":"111111111111111111"})");

    // A strategy order: its cancellation is confirmed by the code alone.
    ScriptedBitget strategy = unified_account(one_way);
    // The last reply has null data and still counts as success, because it comes from the strategy
    // path.
    strategy.rest->reply(400, not_held).reply(400, not_held).reply(200, envelope("null"));
    // The quote in the id must be escaped in each body; written raw, it would end the JSON string
    // early. Placing refuses such a character in a client id, but cancelling passes the id on as
    // it is.
    EXPECT_TRUE(strategy.adapter->cancel_order(btc_usdt, "a\"b"));
    const std::vector<std::pair<std::string, std::string>> sent = {
        {"/api/v3/trade/cancel-order", R"({"orderId":"a\"b"})"},
        {"/api/v3/trade/cancel-order", R"({"clientOid":"a\"b"})"},
        {"/api/v3/trade/cancel-strategy-order", R"({"orderId":"a\"b"})"}};
    // Reading with at() makes a missing request throw and fail the test instead of reading past
    // the end.
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ((std::pair{target_of(strategy.rest->sent.at(i)), *strategy.rest->sent.at(i).body}), sent[i]);
    // Met once, it is cancelled at the strategy orders first.
    strategy.rest->reply(200, envelope("null"));
    EXPECT_TRUE(strategy.adapter->cancel_order(btc_usdt, "a\"b"));
    // Index 3 is the first request of the second cancellation, so neither ordinary cancel path was
    // tried again.
    EXPECT_EQ(target_of(strategy.rest->sent.at(3)), "/api/v3/trade/cancel-strategy-order");

    ScriptedBitget unknown = unified_account();
    // The same refusal is queued four times because an id held nowhere takes one try more than the
    // three traced above before not_found is returned.
    unknown.rest->repeat(4, net::HttpResponse{{}, not_held, 400});
    EXPECT_EQ(unknown.adapter->cancel_order(btc_usdt, "1"), std::unexpected(ExchangeError::not_found("Order does not exist")));
    EXPECT_EQ(unknown.rest->sent.size(), 4u);

    // An ordinary cancellation's data names the order it cancelled.
    for (const auto& [data, expected] : std::vector<std::pair<std::string, std::string>>{
             {"{}", "no cancelled order in the reply (data: {})"},
             {R"({"orderId":null,"clientOid":null})", R"(no cancelled order in the reply (data: {"orderId":null,"clientOid":null}))"},
             {"null", "invalid type: null, expected struct UnifiedOrderIds"}}) {
        // The same null data that confirms a strategy cancellation fails here, and so does an
        // object that names no order. The single request shows that a successful but unreadable
        // reply ends the search and is not taken for "not here".
        ScriptedBitget unconfirmed = unified_account();
        unconfirmed.reply_data(data);
        EXPECT_EQ(unconfirmed.adapter->cancel_order(btc_usdt, "1"), std::unexpected(ExchangeError::deserialization(expected)));
        EXPECT_EQ(unconfirmed.rest->sent.size(), 1u);
    }
}

// Makes count rows joined by commas, without the brackets, with ids running from first_id:
// rows_of(2, 5) holds the orders 5 and 6. All are ETHUSDT limit sells without a client id, so the
// caller can place them inside any page.
std::string rows_of(size_t count, size_t first_id) {
    std::string rows;
    for (size_t i = 0; i < count; ++i)
        rows += (i ? "," : "") + std::string(R"({"orderId":")") + std::to_string(first_id + i) +
                R"(","symbol":"ETHUSDT","orderType":"limit","side":"sell","price":"3000","qty":"1","orderStatus":"new"})";
    return rows;
}

// Checks that ordinary orders come first and strategy orders after them, and where the paging
// stops.
TEST(BitgetUnifiedOpenOrders, BothKindsOfEveryPage) {
    ScriptedBitget venue = unified_account(hedge);
    venue.rest->reply(200, std::string(v3_unfilled_orders_reply)).reply(200, std::string(v3_unfilled_strategy_reply));
    const Order ordinary{"111111111111111111", "111111111111111111", btc_usdt, Side::Buy, OrderType::Limit, OrderStatus::New,
                         dec("0.01"), dec("0"), dec("45000"), std::nullopt};
    EXPECT_EQ(venue.adapter->open_orders(std::nullopt), (std::vector<Order>{ordinary, strategy_example}));
    // Without a symbol the request covers the whole category. The limit of 100 is also the size by
    // which a page counts as full.
    EXPECT_EQ(target_of(venue.rest->sent.at(0)), "/api/v3/trade/unfilled-orders?category=USDT-FUTURES&limit=100");
    EXPECT_EQ(target_of(venue.rest->sent.at(1)), "/api/v3/trade/unfilled-strategy-orders?category=USDT-FUTURES&type=trigger");

    // A full page is followed by its cursor; a short page ends the list. The strategy list
    // takes no market, so the one asked for is picked from it.
    ScriptedBitget paged = unified_account();
    // The first page holds 100 rows, so its cursor is followed; the second holds one, so the list
    // ends there although it too has a cursor. The third reply answers the strategy list, whose
    // XRPUSDT order must be dropped.
    paged.reply_data(R"({"list":[)" + rows_of(100, 1) + R"(],"cursor":"100&x"})")
        .reply_data(R"({"list":[)" + rows_of(1, 101) + R"(],"cursor":"101"})")
        .reply_data(R"([{"orderId":"7","symbol":"XRPUSDT","qty":"1","side":"buy","status":"pending","triggerOrderType":"market"}])");
    const model::Symbol eth{"ETH", "USDT"};
    auto listed = paged.adapter->open_orders(eth);
    ASSERT_TRUE(listed) << listed.error().to_string();
    // 100 and 1 ordinary orders, with nothing added from the strategy list.
    EXPECT_EQ(listed->size(), 101u);
    EXPECT_EQ(listed->back().id, "101");
    EXPECT_EQ(listed->back().symbol, eth);
    // The ampersand in the cursor must be sent as %26; left raw, it would cut the cursor short and
    // start another query parameter.
    EXPECT_EQ(target_of(paged.rest->sent.at(1)), "/api/v3/trade/unfilled-orders?category=SPOT&symbol=ETHUSDT&limit=100&cursor=100%26x");
    EXPECT_EQ(paged.rest->sent.size(), 3u);

    // A full page without a cursor, or with one already followed, is the last.
    ScriptedBitget looping = unified_account();
    // Both pages are full and both give the cursor "c". It is followed once; following it again
    // would ask for the same page without end. The empty array answers the strategy list.
    looping.reply_data(R"({"list":[)" + rows_of(100, 1) + R"(],"cursor":"c"})")
        .reply_data(R"({"list":[)" + rows_of(100, 101) + R"(],"cursor":"c"})")
        .reply_data("[]");
    // The rows of the second page are kept even though its cursor is not followed: 100 + 100.
    EXPECT_EQ(looping.adapter->open_orders(std::nullopt)->size(), 200u);
    ScriptedBitget uncursored = unified_account();
    uncursored.reply_data(R"({"list":[)" + rows_of(100, 1) + R"(],"cursor":null})").reply_data("[]");
    EXPECT_EQ(uncursored.adapter->open_orders(std::nullopt)->size(), 100u);
}

// Separates a page that cannot be read from a row that reads well but cannot be converted.
TEST(BitgetUnifiedOpenOrders, EveryRowIsReadBeforeAnyIsConverted) {
    // The first three fail while the page is read: a row without its side, a null list and data
    // that is no object. The last row has the members needed for reading, so it gets as far as
    // conversion and fails on its status.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"list":[{"orderId":"1"}]})", "missing field `side`"},
        {R"({"list":null})", "invalid type: null, expected a sequence"},
        {"7", "invalid type: integer `7`, expected struct UnifiedOrderPage"},
        {R"({"list":[{"orderId":"1","side":"buy","orderType":"limit","qty":"1","orderStatus":"init"}]})", R"(unknown status "init")"},
    };
    for (const auto& [page, expected] : cases) {
        ScriptedBitget venue = unified_account();
        // The strategy list gets a good empty reply, so the error can only come from the ordinary
        // page.
        venue.reply_data(page).reply_data("[]");
        EXPECT_EQ(failure_of(venue.adapter->open_orders(std::nullopt)), ExchangeError::deserialization(expected)) << page;
    }
    ScriptedBitget strategy = unified_account();
    // The two lists have different shapes: ordinary orders come in an object under "list",
    // strategy orders as a bare array. The wrapped form is therefore right for the first reply and
    // an error for the second.
    strategy.reply_data(R"({"list":[]})").reply_data(R"({"list":[]})");
    EXPECT_EQ(failure_of(strategy.adapter->open_orders(std::nullopt)),
              ExchangeError::deserialization("invalid type: map, expected a sequence"));
}

TEST(BitgetUnifiedBalances, TheAssetsFreeAvailableLockedLocked) {
    ScriptedBitget venue = unified_account(one_way);
    // The call that taught the adapter about the account used up its own assets reply, so this one
    // needs another. It goes straight to the v3 path, as the target at index 0 shows.
    venue.rest->reply(200, std::string(v3_assets_reply));
    EXPECT_EQ(venue.adapter->balances(), (std::vector<model::Balance>{{"USDT", dec("6.19300826"), dec("0")},
                                                                       {"BGB", dec("1.15582129"), dec("0")}}));
    EXPECT_EQ(target_of(venue.rest->sent.at(0)), "/api/v3/account/assets");
    EXPECT_EQ(venue.rest->sent.at(0).method, net::HttpMethod::Get);
    // The data must be an object with assets, and each asset needs its coin. Amounts are expected
    // as strings, so even a plain 0 for locked is an error.
    for (const auto& [data, expected] : std::vector<std::pair<std::string, std::string>>{
             {"{}", "missing field `assets`"},
             {"7", "invalid type: integer `7`, expected struct RawUnifiedAssets"},
             {R"({"assets":[{"available":"1"}]})", "missing field `coin`"},
             {R"({"assets":[{"coin":"BTC","locked":0}]})", "invalid type: integer `0`, expected a string"}}) {
        ScriptedBitget failing = unified_account();
        failing.reply_data(data);
        EXPECT_EQ(failure_of(failing.adapter->balances()), ExchangeError::deserialization(expected)) << data;
    }
    ScriptedBitget odd = unified_account();
    // Once the coin is there, the amounts are read leniently: text that is no number and a locked
    // member that is absent both give the default amount, and the asset stays in the list.
    odd.reply_data(R"({"assets":[{"coin":"BTC","available":"x"}]})");
    EXPECT_EQ(odd.adapter->balances(), (std::vector<model::Balance>{{"BTC", {}, {}}}));
}

}  // namespace bitget_unified_orders_test
}  // namespace tarvex::exchanges::bitget
